// AssetImport's reading of pasteboards and drags.
#include <algorithm>
#include <cassert>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Pasteboard/DragInfo.hpp"
#include "Platform/Pasteboard/Pasteboard.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/PasteboardItems.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Utilities/FileURL.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// How much of a refused text goes into the log: a pasted text may be huge.
constexpr std::size_t kLoggedTextLength = 200;

// The import of the drag seen last. Touched on the main thread only.
struct DragManager {
    static DragManager& shared() {
        static DragManager manager;
        return manager;
    }
    std::shared_ptr<AssetImport> currentDrag;
};

std::string describe(const std::vector<std::string>& types) {
    std::string text = "[";
    for (const std::string& type : types) {
        text += (text.size() > 1 ? ", \"" : "\"") + type + "\"";
    }
    return text + "]";
}

std::string shortened(std::string_view text) {
    if (text.size() <= kLoggedTextLength) {
        return std::string(text);
    }
    std::size_t end = kLoggedTextLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;  // never cut a UTF-8 sequence
    }
    return std::string(text.substr(0, end)) + "…";
}

// Whether a document type's internal subset declares an entity that reaches outside
// the document (SYSTEM or PUBLIC), a parameter entity, or an entity built of other
// entities (the road to exponential expansion). Plain text entities, as drawing
// programs declare them for namespaces, pass.
bool declaresHostileEntities(std::string_view doctype) {
    for (std::size_t at = doctype.find("<!ENTITY"); at != std::string_view::npos;
         at = doctype.find("<!ENTITY", at + 1)) {
        const std::string_view declaration = doctype.substr(at + 8, doctype.find('>', at) - at - 8);
        const std::string_view name = trimmingWhitespaceAndNewlines(declaration);
        if (name.starts_with('%') || declaration.find("SYSTEM") != std::string_view::npos ||
            declaration.find("PUBLIC") != std::string_view::npos) {
            return true;
        }
        for (std::size_t amp = declaration.find('&'); amp != std::string_view::npos;
             amp = declaration.find('&', amp + 1)) {
            if (amp + 1 < declaration.size() && declaration[amp + 1] != '#') {
                return true;
            }
        }
    }
    return false;
}

// Whether `text` is an XML document with a root element that declares no hostile
// entities. The parser never loads a DTD nor expands entities of its own.
bool isSafeXMLDocument(std::string_view text) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed || !document.document_element()) {
        return false;
    }
    for (const pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_doctype && declaresHostileEntities(node.value())) {
            return false;
        }
    }
    return true;
}

// The list of paths of a file-name property list, or none when it is not a list
// of strings.
std::optional<std::vector<std::filesystem::path>> pathList(const std::optional<nlohmann::json>& list) {
    if (!list || !list->is_array()) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> paths;
    for (const nlohmann::json& element : *list) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        paths.emplace_back(element.get<std::string>());
    }
    return paths;
}

// The name of the source of a pasteboard's data when the pasteboard carries its
// address (the URL type, else a plain text that is one): the address's last part
// without query, fragment or extension, decoded. None when there is no such part.
std::optional<std::string> pasteboardSourceName(const Pasteboard& pasteboard, const std::optional<std::string>& text) {
    std::optional<std::string> address = pasteboard.string(PasteboardType::url);
    if (!address && text && isURLText(*text)) {
        address = text;
    }
    if (!address || !isURLText(*address)) {
        return std::nullopt;
    }
    std::string_view path = *address;
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    std::string last = percentDecode(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (const std::size_t dot = last.rfind('.'); dot != std::string::npos && dot > 0) {
        last.erase(dot);
    }
    const std::string name(trimmingWhitespaceAndNewlines(last));
    if (name.empty() || !isValidUTF8(name) || name.find(':') != std::string::npos) {
        return std::nullopt;  // nothing usable, or only a scheme ("https:")
    }
    return name;
}

// "Pasted image " and the local date and time now, as "2024-05-01 at 14.03.22".
std::string pastedDataName() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d at %H.%M.%S", &local);
    return std::string("Pasted image ") + stamp;
}

}  // namespace

AssetImport::AssetImport(const Pasteboard& pasteboard) { addItems(pasteboard); }

void AssetImport::addItems(const Pasteboard& pasteboard) {
    const std::optional<std::string> winning = pasteboard.availableType(PasteboardType::preferred());
    if (!winning) {
        log::debug([&] { return "No supported type found on pasteboard " + describe(pasteboard.types()); });
        return;
    }
    if (*winning == PasteboardType::plimoItem) {
        if (const auto found = pasteboardItems(pasteboard)) {
            addItems(*found);
        }
        return;
    }
    // Text that is no UTF-8 counts as no text, as a toolkit's clipboard reads it.
    std::optional<std::string> text = pasteboard.string(PasteboardType::string);
    if (text && !isValidUTF8(*text)) {
        text.reset();
    }
    if (text) {
        if (const auto colors = ColorValue::allFromHex(*text)) {
            for (const ColorValue& color : *colors) {
                addItem(color);
            }
            return;
        }
    }
    if (*winning == PasteboardType::fileName) {
        if (const auto paths = pathList(pasteboard.propertyList(PasteboardType::fileNames))) {
            addItems(*paths);
            return;
        }
    }
    if (*winning == PasteboardType::url) {
        const std::optional<std::string> url = pasteboard.string(PasteboardType::url);
        if (const auto path = url && isURLText(*url) ? filePathFromURL(*url) : std::nullopt) {
            addItems(std::vector<std::filesystem::path>{*path});
            return;
        }
    }
    const ContentType type(*winning);
    if (type.kind() != ContentType::Kind::unknown) {
        if (auto data = pasteboard.data(*winning)) {
            const bool isMarkup = type == ContentType::vector(ContentType::VectorType::svg);
            if (!isMarkup ||
                isSafeXMLDocument(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()))) {
                addItem(std::move(*data), type, pasteboardSourceName(pasteboard, text).value_or(pastedDataName()));
                return;
            }
        }
    }
    if (text) {
        // A URL's page would come as a web archive, which no pasteboard here carries;
        // so only text that is no URL can still give an item, as SVG markup.
        if (!isURLText(*text)) {
            const bool fits = static_cast<std::int64_t>(text->size()) <= Config::kMaxFileSize;
            if (fits && isSafeXMLDocument(*text)) {
                addItem(std::vector<std::uint8_t>(text->begin(), text->end()),
                        ContentType::vector(ContentType::VectorType::svg), pastedDataName());
                return;
            }
            log::debug([&] { return "Unable to make an item from pasteboard string: " + shortened(*text); });
        }
    }
    log::warning("Couldn't read pasteboard data " + *winning);
}

std::shared_ptr<AssetImport> AssetImport::from(const DragInfo& drag) {
    assert(isMainThread());
    DragManager& manager = DragManager::shared();
    const std::string identity = std::to_string(drag.identity());
    if (manager.currentDrag && manager.currentDrag->identifier == identity) {
        return manager.currentDrag;
    }
    log::debug("Setting current drag: " + identity);
    auto job = std::make_shared<AssetImport>(drag.pasteboard());
    job->identifier = identity;
    manager.currentDrag = job;
    return job;
}

}  // namespace plimo
