#include "Platform/Fonts/FontListing.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Platform/Fonts/FontConfigAccess.hpp"

namespace plimo {

namespace {

constexpr double kRegularWeight = 80;  // FC_WEIGHT_REGULAR
constexpr double kNormalWidth = 100;   // FC_WIDTH_NORMAL

// Leaves one face per file and index, and drops a variable font's whole-font entry
// when its named instances are listed: those are the faces people pick.
std::vector<FontFace> distinctFaces(std::vector<FontFace> faces) {
    std::set<std::string> filesWithInstances;
    for (const FontFace& face : faces) {
        if (!face.variable) {
            filesWithInstances.insert(face.file);
        }
    }
    std::set<std::pair<std::string, int>> seen;
    std::vector<FontFace> result;
    result.reserve(faces.size());
    for (FontFace& face : faces) {
        if (face.variable && filesWithInstances.contains(face.file)) {
            continue;
        }
        if (!seen.emplace(face.file, face.index).second) {
            continue;
        }
        result.push_back(std::move(face));
    }
    return result;
}

// How far `face` is from the regular face of its family; smaller is closer, and
// the file breaks ties so the choice never depends on fontconfig's order.
auto distanceFromRegular(const FontFace& face) {
    return std::make_tuple(std::abs(face.weight - kRegularWeight), face.slant,
                           std::abs(face.width - kNormalWidth), std::cref(face.file), face.index);
}

}  // namespace

std::vector<FontFace> installedFaces() { return distinctFaces(fontconfig::listFaces()); }

std::vector<InstalledFamily> installedFamilies(const std::vector<FontFace>& faces) {
    std::vector<InstalledFamily> families;
    std::unordered_map<std::string, std::size_t> indexByName;
    for (const FontFace& face : faces) {
        if (face.family.empty()) {
            continue;
        }
        const auto [found, added] = indexByName.try_emplace(face.family, families.size());
        if (added) {
            families.push_back({face.family, face});
            continue;
        }
        FontFace& regular = families[found->second].regularFace;
        if (distanceFromRegular(face) < distanceFromRegular(regular)) {
            regular = face;
        }
    }
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(families.size());
    for (std::size_t i = 0; i < families.size(); ++i) {
        order.emplace_back(fontconfig::asciiLowercased(families[i].name), i);
    }
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return std::tie(a.first, families[a.second].name) < std::tie(b.first, families[b.second].name);
    });
    std::vector<InstalledFamily> sorted;
    sorted.reserve(families.size());
    for (const auto& [key, index] : order) {
        sorted.push_back(std::move(families[index]));
    }
    return sorted;
}

std::vector<InstalledFamily> installedFamilies() { return installedFamilies(installedFaces()); }

std::vector<FontFace> familyMembers(std::string_view family) {
    if (family.empty()) {
        return {};
    }
    // fontconfig matches any of a face's family names, ignoring case and blanks;
    // the family is the one name installedFamilies() shows.
    std::vector<FontFace> faces = distinctFaces(fontconfig::listFaces(FC_FAMILY, family));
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
