// A pasteboard (clipboard) of typed items, as the framework writes and reads it.
// The application supplies one over its toolkit's clipboard and maps the type
// identifiers to MIME types; tests use MemoryPasteboard.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Pasteboard/PasteboardItem.hpp"

namespace plimo {

// Where an implementation may be called is its own to say (a toolkit clipboard
// usually lives on the main thread).
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Removes every item and starts a new generation of contents; returns the new
    // change count.
    virtual int clearContents() = 0;

    // Appends `items` after the current ones. False when the pasteboard refused
    // them, in which case nothing was added.
    [[nodiscard]] virtual bool writeItems(std::vector<PasteboardItem> items) = 0;

    // The items, in the order they were written.
    virtual std::vector<PasteboardItem> items() const = 0;

    // Counts each change of owner: every clearContents() raises it.
    virtual int changeCount() const = 0;

    // The types of all items, each once, in the order they first appear.
    std::vector<std::string> types() const;
    // The first type of `preferred` (in its order) that some item offers, or none.
    std::optional<std::string> availableType(const std::vector<std::string_view>& preferred) const;

    // The text under `type` of the first item that gives one, or none.
    std::optional<std::string> string(std::string_view type = kPasteboardTypeString) const;
    // The bytes under `type` of the first item that gives them, or none.
    std::optional<PasteboardItem::Data> data(std::string_view type) const;
    // The property list under `type` of the first item that gives one, or none.
    std::optional<nlohmann::json> propertyList(std::string_view type) const;

    // Clears the pasteboard and writes one item with `text` as plain text; false when refused.
    [[nodiscard]] bool setString(std::string text);
    // Appends one promised item per writer, in order (see PasteboardItem::promising);
    // false when refused.
    [[nodiscard]] bool writeObjects(const std::vector<std::shared_ptr<PasteboardWriter>>& writers);

protected:
    Pasteboard() = default;
    Pasteboard(const Pasteboard&) = default;
    Pasteboard& operator=(const Pasteboard&) = default;
};

}  // namespace plimo
