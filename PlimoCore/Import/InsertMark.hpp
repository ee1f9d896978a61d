// Where new or moved items go: a kit version as a whole, the end of a section, or
// just before an item (in that item's section). A value that holds its managed
// object; read it on the queue of that object's context.
#pragma once

#include <memory>
#include <variant>

namespace plimo {

class Item;
class ItemContainer;
class KitVersion;
class ObjectContext;
class Section;

class InsertMark {
public:
    using Place = std::variant<std::shared_ptr<KitVersion>, std::shared_ptr<Section>, std::shared_ptr<Item>>;

    static InsertMark kit(std::shared_ptr<KitVersion> version) { return InsertMark(Place(std::move(version))); }
    static InsertMark section(std::shared_ptr<Section> section) { return InsertMark(Place(std::move(section))); }
    static InsertMark item(std::shared_ptr<Item> item) { return InsertMark(Place(std::move(item))); }
    // Before `item` when one is given (the section is then not kept), else the end
    // of `section`.
    InsertMark(std::shared_ptr<Section> section, std::shared_ptr<Item> item);

    const Place& place() const { return place_; }

    // What the mark resolves to: for a kit version a new section at its end (made
    // on every call), a section itself, an item's section, or its version when it
    // has none. Nullptr when the item lies in neither.
    std::shared_ptr<ItemContainer> container() const;
    // The item of a mark before an item; nullptr otherwise.
    std::shared_ptr<Item> item() const;

    // The same mark with its object as `context` sees it (itself when it is already
    // there). Throws what `context` throws when it cannot produce the object (a
    // StoreError: objectNotFound for an object deleted meanwhile, foreignObject
    // for one of another store). Requires: on `context`'s queue.
    InsertMark resolved(ObjectContext& context) const;

private:
    explicit InsertMark(Place place) : place_(std::move(place)) {}

    Place place_;
};

}  // namespace plimo
