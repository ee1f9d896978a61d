/*
 * Keeps an insertion place as one variant and works out the container or item from it on request.
 * Nothing is cached, so container() follows the item's current section. resolved() carries the
 * mark over to another context by looking its object up there by ID.
 */
#include "PlimoCore/Import/InsertMark.hpp"

#include <utility>

#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"

namespace plimo {
namespace {

// Requires a non-null object, since it is dereferenced at once.
template <typename T>
std::shared_ptr<T> seenFrom(const std::shared_ptr<T>& object, ObjectContext& context) {
    if (object->managedObjectContext() == &context) {
        return object;
    }
    // The cast is unchecked: it relies on an object ID naming the same kind of object in both
    // contexts.
    return std::static_pointer_cast<T>(context.existingObject(object->objectID()));
}

}  // namespace

// With both arguments null the mark holds a null section, and container() then returns nullptr.
InsertMark::InsertMark(std::shared_ptr<Section> section, std::shared_ptr<Item> item)
    : place_(item ? Place(std::move(item)) : Place(std::move(section))) {}

std::shared_ptr<ItemContainer> InsertMark::container() const {
    if (const auto* version = std::get_if<std::shared_ptr<KitVersion>>(&place_)) {
        return (*version)->section();
    }
    if (const auto* section = std::get_if<std::shared_ptr<Section>>(&place_)) {
        return *section;
    }
    const auto& item = std::get<std::shared_ptr<Item>>(place_);
    if (std::shared_ptr<Section> section = item->section()) {
        return section;
    }
    return item->version();
}

std::shared_ptr<Item> InsertMark::item() const {
    if (const auto* item = std::get_if<std::shared_ptr<Item>>(&place_)) {
        return *item;
    }
    return nullptr;
}

// The visitor sees the concrete pointer type, so the new mark keeps the same case of the variant.
InsertMark InsertMark::resolved(ObjectContext& context) const {
    return std::visit([&context](const auto& object) { return InsertMark(Place(seenFrom(object, context))); }, place_);
}

}  // namespace plimo
