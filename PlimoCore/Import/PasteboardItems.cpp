#include "PlimoCore/Import/PasteboardItems.hpp"

#include <string>

#include "Platform/Pasteboard/Pasteboard.hpp"
#include "Platform/Pasteboard/PasteboardWriter.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/ObjectURI.hpp"
#include "PlimoCore/Import/PlimoItemPasteboardItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"

namespace plimo {
namespace {

// The item of a writer of this process when it lives in `context`, else nullptr.
std::shared_ptr<Item> localItem(const PasteboardItem& entry, const ObjectContext& context) {
    const auto* writer = dynamic_cast<const PlimoItemPasteboardItem*>(entry.writer().get());
    std::shared_ptr<Item> item = writer ? writer->item() : nullptr;
    return item && item->managedObjectContext() == &context ? item : nullptr;
}

// The item that an entry names, looked up in `context`; nullptr when there is none.
std::shared_ptr<Item> namedItem(const nlohmann::json& entry, ObjectContext& context) {
    const auto uri = entry.find("uri");
    if (uri != entry.end() && uri->is_string()) {
        if (const std::optional<ObjectID> id = managedObjectID(context.store(), uri->get_ref<const std::string&>())) {
            try {
                return std::dynamic_pointer_cast<Item>(context.existingObject(*id));
            } catch (const StoreError& error) {
                log::error(std::string("Unable to fetch item by pasteboard uri ") + error.what());
                return nullptr;
            }
        }
    }
    const auto uuid = entry.find("uuid");
    if (uuid == entry.end() || !uuid->is_string()) {
        return nullptr;
    }
    // Looked up in the reader's context, never another: the items join objects of it.
    const auto found =
        Item::query(equal("id", uuid->get<std::string>()) && equal("versionNumber", std::int64_t{0}), {}, 1, &context);
    return found.empty() ? nullptr : found.front();
}

}  // namespace

std::optional<std::vector<std::shared_ptr<Item>>> pasteboardItems(const Pasteboard& pasteboard, ObjectContext* in) {
    const std::vector<PasteboardItem> entries = pasteboard.items();
    if (entries.empty()) {
        return std::nullopt;
    }
    const std::shared_ptr<ObjectContext> context = PMObject::resolveContext(in);
    if (!context) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<Item>> items;
    for (const PasteboardItem& entry : entries) {
        if (std::shared_ptr<Item> item = localItem(entry, *context)) {
            items.push_back(std::move(item));
            continue;
        }
        const std::optional<nlohmann::json> list = entry.propertyList(PasteboardType::plimoItem);
        if (!list || !list->is_object() || list->empty()) {
            continue;
        }
        if (std::shared_ptr<Item> item = namedItem(*list, *context)) {
            items.push_back(std::move(item));
        }
    }
    if (items.empty()) {
        return std::nullopt;
    }
    return items;
}

}  // namespace plimo
