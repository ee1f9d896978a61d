#include "PlimoCore/Import/PasteboardItems.hpp"

#include <algorithm>
#include <string>

#include "Platform/Pasteboard/Pasteboard.hpp"
#include "Platform/Pasteboard/PasteboardWriter.hpp"
#include "Platform/Store/Model.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/ObjectURI.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Import/PlimoItemPasteboardItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"

namespace plimo {
namespace {

// Entries read per round: each round asks the writers, reads the items they name in
// one statement, then looks each one up. Short rounds keep the temporaries of the
// writers' data from piling up between the items they name.
constexpr std::size_t kEntriesPerRound = 64;

// What one pasteboard entry names, before anything is looked up.
struct Named {
    std::shared_ptr<Item> item;       // a writer's own item, taken as it is
    std::optional<ObjectID> id;       // from the entry's "uri", in the reader's store
    std::optional<std::string> uuid;  // the draft item's id, when there is no such "uri"
};

// The item of a writer of this process when it lives in `context`, else nullptr.
std::shared_ptr<Item> localItem(const PasteboardItem& entry, const ObjectContext& context) {
    const auto* writer = dynamic_cast<const PlimoItemPasteboardItem*>(entry.writer().get());
    std::shared_ptr<Item> item = writer ? writer->item() : nullptr;
    return item && item->managedObjectContext() == &context ? item : nullptr;
}

// What `entry`'s item entry names in `store`; none for an entry that names nothing.
std::optional<Named> namedBy(const PasteboardItem& entry, const PersistentStore& store) {
    const std::optional<nlohmann::json> list = entry.propertyList(PasteboardType::plimoItem);
    if (!list || !list->is_object() || list->empty()) {
        return std::nullopt;
    }
    const auto uri = list->find("uri");
    if (uri != list->end() && uri->is_string()) {
        if (std::optional<ObjectID> id = managedObjectID(store, uri->get_ref<const std::string&>())) {
            return Named{nullptr, id, std::nullopt};
        }
    }
    const auto uuid = list->find("uuid");
    if (uuid == list->end() || !uuid->is_string()) {
        return std::nullopt;
    }
    return Named{nullptr, std::nullopt, uuid->get<std::string>()};
}

// Reads the stored items that `named` names and `context` does not hold yet in one
// statement, instead of one look-up each; the look-ups then find them registered.
// Failures are left to those look-ups, which report them per entry.
void readAhead(const std::vector<Named>& named, ObjectContext& context) {
    const EntityDescription* entity = context.store().model().findEntity(Item::entityName);
    if (entity == nullptr) {
        return;
    }
    std::vector<ObjectID> missing;
    for (const Named& entry : named) {
        if (entry.id && !entry.id->isTemporaryID() && entry.id->entityIndex() == entity->index() &&
            !context.registeredObject(*entry.id)) {
            missing.push_back(*entry.id);
        }
    }
    if (missing.size() < 2) {
        return;  // a single look-up costs no more than a fetch
    }
    try {
        context.fetch(FetchRequest(std::string(Item::entityName), selfIn(std::move(missing))));
    } catch (const StoreError&) {
        // Each entry's own look-up below meets the same failure and logs it.
    }
}

// The item that `named` names, looked up in `context`; nullptr when there is none.
std::shared_ptr<Item> lookUp(const Named& named, ObjectContext& context) {
    if (named.item) {
        return named.item;
    }
    if (named.id) {
        try {
            return std::dynamic_pointer_cast<Item>(context.existingObject(*named.id));
        } catch (const StoreError& error) {
            log::error(std::string("Unable to fetch item by pasteboard uri ") + error.what());
            return nullptr;
        }
    }
    // Looked up in the reader's context, never another: the items join objects of it.
    const auto found =
        Item::query(equal("id", *named.uuid) && equal("versionNumber", std::int64_t{0}), {}, 1, &context);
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
    const PersistentStore& store = context->store();
    std::vector<std::shared_ptr<Item>> items;
    items.reserve(entries.size());
    std::vector<Named> named;
    named.reserve(std::min(entries.size(), kEntriesPerRound));
    for (std::size_t begin = 0; begin < entries.size(); begin += kEntriesPerRound) {
        const std::size_t end = std::min(entries.size(), begin + kEntriesPerRound);
        named.clear();
        for (std::size_t index = begin; index < end; ++index) {
            if (std::shared_ptr<Item> item = localItem(entries[index], *context)) {
                named.push_back(Named{std::move(item), std::nullopt, std::nullopt});
            } else if (std::optional<Named> names = namedBy(entries[index], store)) {
                named.push_back(std::move(*names));
            }
        }
        readAhead(named, *context);
        for (const Named& entry : named) {
            if (std::shared_ptr<Item> item = lookUp(entry, *context)) {
                items.push_back(std::move(item));
            }
        }
    }
    if (items.empty()) {
        return std::nullopt;
    }
    return items;
}

}  // namespace plimo
