/*
 * Answers questions about type identifiers from one constant table: whether one kind conforms to
 * another, which MIME types a kind has, and which kind a MIME type or a file stands for.
 * Conformance climbs the parent links recursively, while the MIME lookups scan the rows in order.
 * The views handed out point into string literals and stay valid for the life of the program.
 * Comparisons are exact, including case and any MIME parameters.
 */
#include "PlimoCore/Models/General/TypeIdentifier.hpp"

#include <array>

#include "Platform/Files/FileSystem.hpp"

namespace plimo {
namespace {

// One row of the table. The arrays have a fixed size so that the table can be constexpr; a kind
// with a third parent or a fourth MIME type needs a larger array here.
struct TypeEntry {
    std::string_view identifier;
    std::array<std::string_view, 2> parents;    // empty entries unused
    std::array<std::string_view, 3> mimeTypes;  // the preferred first; empty entries unused
};

// The kinds the framework reads and writes, with the parents they conform to.
constexpr TypeEntry kTypes[] = {
    {"public.data", {"public.item", ""}, {"application/octet-stream", "", ""}},
    {"public.content", {"public.item", ""}, {"", "", ""}},
    {"public.image", {"public.data", "public.content"}, {"", "", ""}},
    {"public.svg-image", {"public.image", ""}, {"image/svg+xml", "", ""}},
    {"public.png", {"public.image", ""}, {"image/png", "", ""}},
    {"public.jpeg", {"public.image", ""}, {"image/jpeg", "image/pjpeg", ""}},
    {"public.tiff", {"public.image", ""}, {"image/tiff", "", ""}},
    {"com.compuserve.gif", {"public.image", ""}, {"image/gif", "", ""}},
    {"com.adobe.pdf", {"public.data", "public.composite-content"}, {"application/pdf", "", ""}},
    {"public.composite-content", {"public.content", ""}, {"", "", ""}},
    {"com.adobe.postscript", {"public.data", ""}, {"application/postscript", "", ""}},
    {"com.adobe.encapsulated-postscript",
     {"com.adobe.postscript", "public.image"},
     {"image/x-eps", "application/eps", "image/eps"}},
    {"public.font", {"public.data", "public.content"}, {"", "", ""}},
    {"public.truetype-ttf-font", {"public.font", ""}, {"font/ttf", "application/x-font-ttf", ""}},
    {"public.opentype-font", {"public.font", ""}, {"font/otf", "application/x-font-otf", ""}},
    {"public.truetype-collection-font", {"public.font", ""}, {"font/collection", "application/x-font-ttc", ""}},
    {"public.font.woff", {"public.font", ""}, {"font/woff", "application/font-woff", ""}},
    {"public.text", {"public.data", "public.content"}, {"", "", ""}},
    {"public.plain-text", {"public.text", ""}, {"", "", ""}},
    {"public.utf8-plain-text", {"public.plain-text", ""}, {"text/plain;charset=utf-8", "text/plain", ""}},
    {"public.rtf", {"public.text", ""}, {"text/rtf", "", ""}},
    {"public.html", {"public.text", ""}, {"text/html", "", ""}},
    {"public.url", {"public.data", ""}, {"text/uri-list", "", ""}},
    {"public.file-url", {"public.url", ""}, {"text/uri-list", "", ""}},
    {"com.apple.cocoa.pasteboard.color", {"public.data", ""}, {"application/x-plimo-color", "", ""}},
    {"com.plimoapp.item", {"public.data", ""}, {"application/x-plimo-item", "", ""}},
    {"com.plimoapp.sketch", {"public.data", ""}, {"application/x-plimo-sketch", "", ""}},
    {"com.plimoapp.drag-insert", {"public.data", ""}, {"application/x-plimo-drag-insert", "", ""}},
    {"com.plimoapp.section", {"public.data", ""}, {"application/x-plimo-section", "", ""}},
};

const TypeEntry* find(std::string_view identifier) {
    for (const TypeEntry& entry : kTypes) {
        if (entry.identifier == identifier) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

bool conformsTo(std::string_view type, std::string_view parent) {
    if (type == parent) {
        // Comes before the table lookup, so an identifier without a row still conforms to itself,
        // and "public.item", which has no row, can still be matched as a parent.
        return true;
    }
    const TypeEntry* entry = find(type);
    if (entry == nullptr) {
        return false;
    }
    // Tries the parents depth first. For encapsulated PostScript against "public.content", the
    // PostScript branch climbs through "public.data" to "public.item" and fails; the image branch
    // then finds it. The recursion ends because no kind in the table is its own ancestor, and new
    // rows must keep it that way.
    for (const std::string_view next : entry->parents) {
        if (!next.empty() && conformsTo(next, parent)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> mimeTypes(std::string_view type) {
    std::vector<std::string_view> result;
    if (const TypeEntry* entry = find(type)) {
        for (const std::string_view mime : entry->mimeTypes) {
            // Skips the unused slots, so the result holds real types only, the preferred one
            // first. An unknown kind gives an empty list.
            if (!mime.empty()) {
                result.push_back(mime);
            }
        }
    }
    return result;
}

std::optional<std::string_view> typeIdentifierForMIMEType(std::string_view mimeType) {
    // The generic binary type says nothing about the kind.
    if (mimeType.empty() || mimeType == "application/octet-stream") {
        return std::nullopt;
    }
    // The first row wins when two kinds share a MIME type: "text/uri-list" gives "public.url",
    // never "public.file-url", which stands later. Moving rows can therefore change answers.
    for (const TypeEntry& entry : kTypes) {
        for (const std::string_view mime : entry.mimeTypes) {
            if (mime == mimeType) {
                return entry.identifier;
            }
        }
    }
    return std::nullopt;
}

std::string typeIdentifierOfFile(const std::filesystem::path& path) {
    const ContentTypeGuess guess = guessContentType(path);
    // A file whose guessed type is generic or not in the table gives an empty string, so callers
    // must check for that before using the result as an identifier.
    return std::string(typeIdentifierForMIMEType(guess.mimeType).value_or(""));
}

}  // namespace plimo
