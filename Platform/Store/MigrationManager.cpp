/*
 * Keeps the record of which destination objects each entity mapping made from which source
 * objects, and answers queries over it in both directions. associate() gives a mapping name an
 * index and files the pair three times: by source in forward_, by destination in reverse_, and by
 * mapping in destinations_. Queries that name a mapping turn the name into that index first.
 * setContexts() has to run before associate(), because it empties these records and ties the two
 * tables to their graphs; the user info passes through it untouched.
 */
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

void MigrationManager::AssociationTable::add(const GraphObject& key, Association association) {
    const std::size_t place = key.sequence();
    // The table grows to reach the object's place, and the places skipped hold null objects, which
    // forEach() takes as no association: a first add at place 5 makes six entries, of which 0 to 4
    // are null.
    if (place >= first_.size()) {
        first_.resize(place + 1);
    }
    if (first_[place].object == nullptr) {
        first_[place] = association;
    } else {
        // Only the second and later associations of an object land here, so visiting first_ and
        // then this list keeps the order of association.
        more_[place].push_back(association);
    }
}

void MigrationManager::AssociationTable::reset(const ObjectGraph* graph) {
    graph_ = graph;
    // Swapping with an empty vector gives up the old buffer, which clear() would keep.
    std::vector<Association>().swap(first_);
    more_.clear();
    if (graph != nullptr) {
        first_.reserve(graph->allObjects().size());
    }
}

void MigrationManager::setContexts(ObjectGraph* source, ObjectGraph* destination) {
    sourceContext_ = source;
    destinationContext_ = destination;
    mappings_.clear();
    destinations_.clear();
    forward_.reset(source);
    reverse_.reset(destination);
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

std::optional<std::uint32_t> MigrationManager::mappingIndex(std::string_view mappingName) const {
    const auto found = mappings_.find(mappingName);
    return found == mappings_.end() ? std::nullopt : std::optional(found->second);
}

void MigrationManager::associate(GraphObject& source, GraphObject& destination, const std::string& mappingName) {
    auto found = mappings_.find(mappingName);
    if (found == mappings_.end()) {
        // The index is the size of destinations_ before its new list is appended, so the map and
        // the vector must grow together: with two mappings known, the third gets index 2 and its
        // list becomes destinations_[2].
        found = mappings_.emplace(mappingName, static_cast<std::uint32_t>(destinations_.size())).first;
        // A mapping usually reads every object of its source entity.
        destinations_.emplace_back().reserve(sourceContext_ != nullptr ? sourceContext_->count(source.entityName())
                                                                       : 0);
    }
    const std::uint32_t mapping = found->second;
    forward_.add(source, {&destination, mapping});
    reverse_.add(destination, {&source, mapping});
    destinations_[mapping].push_back(&destination);
}

std::vector<GraphObject*> MigrationManager::destinationInstances(std::string_view mappingName,
                                                                 const std::vector<GraphObject*>& sources) const {
    std::vector<GraphObject*> found;
    const std::optional<std::uint32_t> mapping = mappingIndex(mappingName);
    if (!mapping) {
        return found;
    }
    for (const GraphObject* source : sources) {
        forward_.forEach(*source, [&](const Association& made) {
            // An object deleted after it was associated is still in the table, so deletion is
            // checked at each query.
            if (made.mapping == *mapping && !made.object->isDeleted()) {
                found.push_back(made.object);
            }
        });
    }
    return found;
}

// Selects by mapping alone and, unlike destinationInstances(), does not ask isDeleted(). A source
// that made two of the given destinations appears twice in the result.
std::vector<GraphObject*> MigrationManager::sourceInstances(std::string_view mappingName,
                                                            const std::vector<GraphObject*>& destinations) const {
    std::vector<GraphObject*> found;
    const std::optional<std::uint32_t> mapping = mappingIndex(mappingName);
    if (!mapping) {
        return found;
    }
    for (const GraphObject* destination : destinations) {
        reverse_.forEach(*destination, [&](const Association& made) {
            if (made.mapping == *mapping) {
                found.push_back(made.object);
            }
        });
    }
    return found;
}

std::vector<GraphObject*> MigrationManager::destinationsOfMapping(std::string_view mappingName) const {
    std::vector<GraphObject*> found;
    if (const std::optional<std::uint32_t> mapping = mappingIndex(mappingName)) {
        for (GraphObject* destination : destinations_[*mapping]) {
            if (!destination->isDeleted()) {
                found.push_back(destination);
            }
        }
    }
    return found;
}

std::vector<GraphObject*> MigrationManager::destinationsOf(const GraphObject& source) const {
    std::vector<GraphObject*> found;
    forward_.forEach(source, [&found](const Association& made) {
        if (!made.object->isDeleted()) {
            found.push_back(made.object);
        }
    });
    return found;
}

GraphObject* MigrationManager::destinationOf(const GraphObject& source, const GraphEntity& entity) const {
    GraphObject* found = nullptr;
    forward_.forEach(source, [&](const Association& made) {
        // forEach() has no early exit, so the null check is what keeps the first match from being
        // overwritten by later ones.
        if (found == nullptr && !made.object->isDeleted() && made.object->entity().isKindOf(entity)) {
            found = made.object;
        }
    });
    return found;
}

}  // namespace plimo
