/*
 * Turns the weakly held place into a strong pointer of the kind asked for, or null.
 */
#include "PlimoApp/UI/Panels/CatalogContainer.hpp"

namespace plimo::app {
namespace {

// A place of another kind and one whose object is gone both give null.
template <typename T, typename Place>
std::shared_ptr<T> catalogContainerAs(const Place& place) {
    const auto* held = std::get_if<std::weak_ptr<T>>(&place);
    return held ? held->lock() : nullptr;
}

}  // namespace

std::shared_ptr<Scope> CatalogContainer::scope() const { return catalogContainerAs<Scope>(place); }

std::shared_ptr<ScopeKit> CatalogContainer::kit() const { return catalogContainerAs<ScopeKit>(place); }

std::shared_ptr<Section> CatalogContainer::section() const { return catalogContainerAs<Section>(place); }

}  // namespace plimo::app
