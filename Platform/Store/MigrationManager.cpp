#include "Platform/Store/MigrationManager.hpp"

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/ObjectGraph.hpp"

namespace plimo {

const std::any* MigrationManager::userInfoValue(std::string_view key) const {
    const auto found = userInfo_.find(key);
    return found == userInfo_.end() ? nullptr : &found->second;
}

void MigrationManager::setUserInfoValue(std::any value, std::string key) {
    userInfo_.insert_or_assign(std::move(key), std::move(value));
}

void MigrationManager::Associated::add(GraphObject* object) {
    if (first_ == nullptr) {
        first_ = object;
    } else {
        more_.push_back(object);
    }
}

void MigrationManager::setContexts(ObjectGraph* source, ObjectGraph* destination) {
    sourceContext_ = source;
    destinationContext_ = destination;
    associations_.clear();
    anyMapping_.clear();
    if (source != nullptr) {
        // Most sources are associated once: the table then never grows in steps.
        anyMapping_.reserve(source->allObjects().size());
    }
}

ObjectGraph& MigrationManager::sourceContext() const {
    if (sourceContext_ == nullptr) {
        fatal("The migration has no source context");
    }
    return *sourceContext_;
}

ObjectGraph& MigrationManager::destinationContext() const {
    if (destinationContext_ == nullptr) {
        fatal("The migration has no destination context");
    }
    return *destinationContext_;
}

void MigrationManager::associate(GraphObject& source, GraphObject& destination, const std::string& mappingName) {
    auto found = associations_.find(mappingName);
    if (found == associations_.end()) {
        found = associations_.emplace(mappingName, Associations()).first;
        // A mapping usually reads every object of its source entity.
        const std::size_t expected = sourceContext_ != nullptr ? sourceContext_->count(source.entityName()) : 0;
        found->second.forward.reserve(expected);
        found->second.reverse.reserve(expected);
        found->second.destinations.reserve(expected);
    }
    Associations& associations = found->second;
    associations.forward[&source].add(&destination);
    associations.reverse[&destination].add(&source);
    associations.destinations.push_back(&destination);
    anyMapping_[&source].add(&destination);
}

std::vector<GraphObject*> MigrationManager::destinationInstances(std::string_view mappingName,
                                                                 const std::vector<GraphObject*>& sources) const {
    std::vector<GraphObject*> found;
    const auto associations = associations_.find(mappingName);
    if (associations == associations_.end()) {
        return found;
    }
    for (const GraphObject* source : sources) {
        const auto made = associations->second.forward.find(source);
        if (made != associations->second.forward.end()) {
            made->second.forEach([&found](GraphObject* destination) {
                if (!destination->isDeleted()) {
                    found.push_back(destination);
                }
            });
        }
    }
    return found;
}

std::vector<GraphObject*> MigrationManager::sourceInstances(std::string_view mappingName,
                                                            const std::vector<GraphObject*>& destinations) const {
    std::vector<GraphObject*> found;
    const auto associations = associations_.find(mappingName);
    if (associations == associations_.end()) {
        return found;
    }
    for (const GraphObject* destination : destinations) {
        const auto made = associations->second.reverse.find(destination);
        if (made != associations->second.reverse.end()) {
            made->second.forEach([&found](GraphObject* source) { found.push_back(source); });
        }
    }
    return found;
}

std::vector<GraphObject*> MigrationManager::destinationsOfMapping(std::string_view mappingName) const {
    std::vector<GraphObject*> found;
    const auto associations = associations_.find(mappingName);
    if (associations != associations_.end()) {
        for (GraphObject* destination : associations->second.destinations) {
            if (!destination->isDeleted()) {
                found.push_back(destination);
            }
        }
    }
    return found;
}

std::vector<GraphObject*> MigrationManager::destinationsOf(const GraphObject& source) const {
    std::vector<GraphObject*> found;
    const auto made = anyMapping_.find(&source);
    if (made != anyMapping_.end()) {
        made->second.forEach([&found](GraphObject* destination) {
            if (!destination->isDeleted()) {
                found.push_back(destination);
            }
        });
    }
    return found;
}

}  // namespace plimo
