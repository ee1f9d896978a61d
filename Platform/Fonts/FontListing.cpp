#include "Platform/Fonts/FontListing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "Platform/Fonts/FontConfigAccess.hpp"
#include "Platform/Text/AsciiCase.hpp"

namespace plimo {

namespace {

constexpr double kRegularWeight = 80;  // FC_WEIGHT_REGULAR
constexpr double kNormalWidth = 100;   // FC_WIDTH_NORMAL

// Drops a variable font's whole-font entry when its named instances are listed:
// those are the faces people pick. fontconfig lists each file and index once.
std::vector<FontFace> withoutWholeVariableFonts(std::vector<FontFace> faces) {
    const auto isVariable = [](const FontFace& face) { return face.variable; };
    if (std::none_of(faces.begin(), faces.end(), isVariable)) {
        return faces;
    }
    std::set<std::string> filesWithInstances;
    for (const FontFace& face : faces) {
        if (!face.variable) {
            filesWithInstances.insert(face.file);
        }
    }
    std::erase_if(faces, [&](const FontFace& face) { return face.variable && filesWithInstances.contains(face.file); });
    return faces;
}

// How far `face` is from the regular face of its family; smaller is closer, and
// the file breaks ties so the choice never depends on fontconfig's order.
auto distanceFromRegular(const FontFace& face) {
    return std::make_tuple(std::abs(face.weight - kRegularWeight), face.slant, std::abs(face.width - kNormalWidth),
                           std::cref(face.file), face.index);
}

}  // namespace

std::vector<FontFace> installedFaces() { return withoutWholeVariableFonts(fontconfig::listFaces()); }

std::vector<InstalledFamily> installedFamilies(std::vector<FontFace> faces) {
    // The faces' positions sorted by family name, so each family is one run and the
    // families come out in order; faces are moved only once, into their family.
    // Keyed by the lower-cased name, then the name, so the sort compares plain bytes.
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    keys.reserve(faces.size());
    for (std::uint32_t i = 0; i < faces.size(); ++i) {
        if (!faces[i].family.empty()) {
            keys.emplace_back(asciiLowercased(faces[i].family), i);
        }
    }
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int folded = a.first.compare(b.first);
        return folded != 0 ? folded < 0 : faces[a.second].family < faces[b.second].family;
    });
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const auto& key : keys) {
        order.push_back(key.second);
    }
    std::vector<InstalledFamily> families;
    for (std::size_t start = 0; start < order.size();) {
        const std::string& name = faces[order[start]].family;
        std::size_t regular = start;
        std::size_t end = start + 1;
        for (; end < order.size() && faces[order[end]].family == name; ++end) {
            if (distanceFromRegular(faces[order[end]]) < distanceFromRegular(faces[order[regular]])) {
                regular = end;
            }
        }
        std::swap(order[start], order[regular]);
        InstalledFamily family{name, {}};
        family.faces.reserve(end - start);
        for (std::size_t at = start; at < end; ++at) {
            family.faces.push_back(std::move(faces[order[at]]));
        }
        families.push_back(std::move(family));
        start = end;
    }
    return families;
}

std::vector<InstalledFamily> installedFamilies() { return installedFamilies(installedFaces()); }

std::vector<FontFace> familyMembers(std::string_view family) {
    if (family.empty()) {
        return {};
    }
    // fontconfig matches any of a face's family names, ignoring case and blanks;
    // the family is the one name installedFamilies() shows.
    std::vector<FontFace> faces = withoutWholeVariableFonts(fontconfig::listFaces(FC_FAMILY, family));
    std::erase_if(faces, [&](const FontFace& face) { return face.family != family; });
    std::sort(faces.begin(), faces.end(), [](const FontFace& a, const FontFace& b) {
        return std::tie(a.weight, a.slant, a.width, a.style, a.postScriptName, a.file, a.index) <
               std::tie(b.weight, b.slant, b.width, b.style, b.postScriptName, b.file, b.index);
    });
    return faces;
}

bool refreshInstalledFonts() {
    const MutexLock held(fontconfig::lock());
    return FcInitReinitialize() == FcTrue;
}

}  // namespace plimo
