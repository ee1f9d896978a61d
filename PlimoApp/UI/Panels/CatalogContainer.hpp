// A place in the catalog that a picker meets: a space, a kit or a section, held
// weakly (the store's context owns the object; a sync may delete it). GUI thread.
#pragma once

#include <memory>
#include <variant>

namespace plimo {
class Scope;
class ScopeKit;
class Section;
}  // namespace plimo

namespace plimo::app {

struct CatalogContainer {
    std::variant<std::weak_ptr<Scope>, std::weak_ptr<ScopeKit>, std::weak_ptr<Section>> place;

    // The place when it is of that kind and still exists; none otherwise.
    std::shared_ptr<Scope> scope() const;
    std::shared_ptr<ScopeKit> kit() const;
    std::shared_ptr<Section> section() const;
};

}  // namespace plimo::app
