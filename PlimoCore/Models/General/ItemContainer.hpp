// What a place for new or moved items resolves to: a section, or a kit version as a
// whole. Lives on the queue of the context that holds it, as managed objects do.
#pragma once

#include <memory>
#include <string>

namespace plimo {

class KitVersion;
class Section;

class ItemContainer {
public:
    virtual ~ItemContainer() = default;

    // The section that receives the items: a section is its own; a kit version
    // creates a new, unnamed section at its end on every call.
    virtual std::shared_ptr<Section> section() = 0;
    // The kit version: a section's own version, a version itself.
    virtual std::shared_ptr<KitVersion> version() const = 0;
    virtual std::string scopeID() const = 0;
    virtual std::string kitID() const = 0;

protected:
    ItemContainer() = default;
    ItemContainer(const ItemContainer&) = default;
    ItemContainer& operator=(const ItemContainer&) = default;
};

}  // namespace plimo
