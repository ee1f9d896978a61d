/*
 * Carries objects from a source graph into a destination graph during a migration step and makes
 * the policies that do it. Instances come first: a destination object is inserted, given the
 * shared attributes and the mapping's own values, and associated with its source under the
 * mapping's name. Relationships are filled afterwards by going back through those associations, so
 * an object not yet associated can't be linked. Attribute places are matched by name and cached
 * per thread, while the policy factories are shared by the process under a lock.
 */
#include "Platform/Store/EntityMigrationPolicy.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Store/EntityMapping.hpp"
#include "Platform/Store/GraphModel.hpp"
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

namespace plimo {

namespace {

// The place of `name` in `properties`, tried first at `hint`: the versions of an
// entity mostly keep their properties in the same order, so a walk over one finds
// each in the other at the next place.
template <typename Property>
std::size_t placeFrom(const std::vector<Property>& properties, const std::string& name, std::size_t hint) {
    // A hint at or past the end is allowed and falls through to the scan, which starts at 0
    // because a property may also have moved forward. With unique names the hint changes the
    // speed, not the answer.
    if (hint < properties.size() && properties[hint].name == name) {
        return hint;
    }
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (properties[i].name == name) {
            return i;
        }
    }
    return GraphEntity::npos;
}

}  // namespace

namespace {

// Where each attribute of a source entity goes in a destination entity: the pairs
// of places the two share, for the pairs of entities this thread copied between
// last. An entry holds both models, so that its entities stay what they were.
class SharedPlaces {
public:
    // The returned reference points into the cache: a later call that misses may move or overwrite
    // it, so use it up before calling again.
    const std::vector<std::pair<std::size_t, std::size_t>>& between(const GraphObject& source,
                                                                    const GraphObject& destination) {
        const GraphEntity* from = &source.entity();
        const GraphEntity* to = &destination.entity();
        for (const Entry& entry : entries_) {
            if (entry.from == from && entry.to == to) {
                return entry.places;
            }
        }
        Entry made{source.graph().sharedModel(), destination.graph().sharedModel(), from, to, {}};
        std::size_t hint = 0;
        for (std::size_t i = 0; i < from->attributes().size(); ++i) {
            // Source a, b, c against destination a, x, b gives (0,0); b misses at hint 1 and the
            // scan finds it at 2, giving (1,2); c is tried at 3, is not found and adds no pair.
            const std::size_t place = placeFrom(to->attributes(), from->attributes()[i].name, hint);
            if (place != GraphEntity::npos) {
                made.places.emplace_back(i, place);
                hint = place + 1;
            }
        }
        // Up to 32 entries are appended; after that the oldest is overwritten in turn, entry 0
        // first, then entry 1.
        Entry& kept = entries_.size() < kEntries ? entries_.emplace_back() : entries_[next_++ % kEntries];
        kept = std::move(made);
        return kept.places;
    }

private:
    static constexpr std::size_t kEntries = 32;
    struct Entry {
        std::shared_ptr<const GraphModel> fromModel;
        std::shared_ptr<const GraphModel> toModel;
        const GraphEntity* from = nullptr;
        const GraphEntity* to = nullptr;
        std::vector<std::pair<std::size_t, std::size_t>> places;
    };
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

}  // namespace

void copySharedAttributes(const GraphObject& source, GraphObject& destination) {
    thread_local SharedPlaces shared;
    for (const auto& [from, to] : shared.between(source, destination)) {
        // Nulls are skipped rather than written, so whatever the destination already holds for
        // that attribute stays.
        if (const Value& value = source.valueAt(from); !value.isNull()) {
            destination.setAt(to, value);
        }
    }
}

void EntityMigrationPolicy::beginEntityMapping(EntityMapping&, MigrationManager&) {}

void EntityMigrationPolicy::createDestinationInstances(GraphObject& source, EntityMapping& mapping,
                                                       MigrationManager& manager) {
    if (!mapping.destinationEntityName) {
        return;
    }
    GraphObject& destination = manager.destinationContext().insert(*mapping.destinationEntityName);
    copySharedAttributes(source, destination);
    // Running after the copy lets these win over a same-name attribute; their result is handed on
    // even when it is null.
    for (const auto& [key, expression] : mapping.attributeValues) {
        destination.set(key, expression(source, manager));
    }
    // The mapping name is the key under which createRelationships finds the source again.
    manager.associate(source, destination, mapping.name);
}

void EntityMigrationPolicy::endInstanceCreation(EntityMapping&, MigrationManager&) {}

void EntityMigrationPolicy::createRelationships(GraphObject& destination, EntityMapping& mapping,
                                                MigrationManager& manager) {
    // An object without an association is left as it is. Where several sources share it, the first
    // alone fills its relationships.
    const std::vector<GraphObject*> sources = manager.sourceInstances(mapping.name, {&destination});
    if (sources.empty()) {
        return;
    }
    const GraphObject& source = *sources.front();
    const std::vector<GraphRelationship>& relationships = destination.entity().relationships();
    const std::vector<GraphRelationship>& sourceRelationships = source.entity().relationships();
    std::size_t hint = 0;
    for (std::size_t i = 0; i < relationships.size(); ++i) {
        const GraphRelationship& relationship = relationships[i];
        const auto renamed = mapping.relationshipSources.find(relationship.name);
        const std::string& sourceKey =
            renamed == mapping.relationshipSources.end() ? relationship.name : renamed->second;
        // An empty source name leaves the relationship to the objects on its other side.
        const std::size_t sourcePlace =
            sourceKey.empty() ? GraphEntity::npos : placeFrom(sourceRelationships, sourceKey, hint);
        if (sourcePlace == GraphEntity::npos) {
            continue;
        }
        hint = sourcePlace + 1;
        const GraphEntity& target = *relationship.destinationEntity;
        const auto link = [&](GraphObject* relatedSource) {
            // Null means the related object has no counterpart of the target entity; the link is
            // then dropped without an error.
            GraphObject* made = manager.destinationOf(*relatedSource, target);
            if (made == nullptr) {
                return;
            }
            if (relationship.toMany) {
                destination.addObjectAt(i, made);
            } else {
                destination.setObjectAt(i, made);
            }
        };
        // The two sides' multiplicities are looked at separately, so a to-one may feed a to-many,
        // which then gets at most one object.
        if (sourceRelationships[sourcePlace].toMany) {
            for (GraphObject* relatedSource : source.objects(sourceKey)) {
                link(relatedSource);
            }
        } else if (GraphObject* one = source.objectAt(sourcePlace)) {
            link(one);
        }
    }
}

void EntityMigrationPolicy::endRelationshipCreation(EntityMapping&, MigrationManager&) {}

void EntityMigrationPolicy::performCustomValidation(EntityMapping&, MigrationManager&) {}

MigrationPolicyRegistry& MigrationPolicyRegistry::shared() {
    static MigrationPolicyRegistry registry;
    return registry;
}

void MigrationPolicyRegistry::add(std::string className, Factory factory) {
    MutexLock lock(mutex_);
    factories_.insert_or_assign(std::move(className), std::move(factory));
}

std::unique_ptr<EntityMigrationPolicy> MigrationPolicyRegistry::make(const std::string& className) const {
    if (className.empty()) {
        return std::make_unique<EntityMigrationPolicy>();
    }
    // The factory is copied out and called after the lock is released, so it may use the registry
    // itself and a concurrent add can't replace it mid-call.
    Factory factory;
    {
        MutexLock lock(mutex_);
        const auto found = factories_.find(className);
        if (found == factories_.end()) {
            return nullptr;
        }
        factory = found->second;
    }
    return factory();
}

}  // namespace plimo
