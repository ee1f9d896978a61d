// What one step of a store migration shares with the code that runs inside it: the
// model versions it carries the store between and the user info, named values that
// the driver fills before the step runs ("userID": the account whose store it is)
// and that the step's policies read and extend.
//
// Lives on the thread of the migration, for the length of one step; not thread-safe.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Store/ObjectGraph.hpp"

namespace plimo {

class MigrationManager {
public:
    MigrationManager(int sourceVersion, int destinationVersion)
        : sourceVersion_(sourceVersion), destinationVersion_(destinationVersion) {}
    MigrationManager(const MigrationManager&) = delete;
    MigrationManager& operator=(const MigrationManager&) = delete;

    int sourceVersion() const { return sourceVersion_; }
    int destinationVersion() const { return destinationVersion_; }

    // The value stored under `key`, or nullptr when there is none. Valid until the
    // next setUserInfoValue() of the same key.
    const std::any* userInfoValue(std::string_view key) const;
    // The value under `key` when it holds a T; nullptr when there is none or it
    // holds another type.
    template <typename T>
    const T* userInfoValue(std::string_view key) const {
        const std::any* value = userInfoValue(key);
        return value == nullptr ? nullptr : std::any_cast<T>(value);
    }
    // Stores `value` under `key`, replacing what was there and keeping the other entries.
    void setUserInfoValue(std::any value, std::string key);

    // The graphs of a step that runs on object graphs: its source (read-only) and its
    // destination. Set by the step for the length of its run.
    void setContexts(ObjectGraph* source, ObjectGraph* destination);
    // Require: contexts are set.
    ObjectGraph& sourceContext() const;
    ObjectGraph& destinationContext() const;

    // Records that the entity mapping `mappingName` made `destination` from `source`.
    void associate(GraphObject& source, GraphObject& destination, const std::string& mappingName);
    // The live destinations that `mappingName` made from `sources`, in the order of
    // the sources and then of association; empty for a skipped source.
    std::vector<GraphObject*> destinationInstances(std::string_view mappingName,
                                                   const std::vector<GraphObject*>& sources) const;
    // The sources from which `mappingName` made `destinations`.
    std::vector<GraphObject*> sourceInstances(std::string_view mappingName,
                                              const std::vector<GraphObject*>& destinations) const;
    // The live destinations `mappingName` made, in the order of association.
    std::vector<GraphObject*> destinationsOfMapping(std::string_view mappingName) const;
    // The live destinations any mapping made from `source`.
    std::vector<GraphObject*> destinationsOf(const GraphObject& source) const;
    // The first of them that is of `entity` (or one of its sub-entities); nullptr
    // when none is.
    GraphObject* destinationOf(const GraphObject& source, const GraphEntity& entity) const;

private:
    // One end of an association and the mapping (by its index) that made it.
    struct Association {
        GraphObject* object = nullptr;
        std::uint32_t mapping = 0;
    };
    // The associations of each object of one graph, by the object's place in its
    // graph (GraphObject::sequence()), in the order of association. Most objects
    // have exactly one, kept in a flat table: a hash node per object would cost
    // the migration of a large store more than the objects themselves.
    class AssociationTable {
    public:
        // Empties the table for the objects of `graph` (none: for no objects).
        void reset(const ObjectGraph* graph);
        void add(const GraphObject& key, Association association);
        template <typename Visit>
        void forEach(const GraphObject& key, Visit visit) const {
            if (&key.graph() != graph_ || key.sequence() >= first_.size() || first_[key.sequence()].object == nullptr) {
                return;
            }
            visit(first_[key.sequence()]);
            if (const auto found = more_.find(key.sequence()); found != more_.end()) {
                for (const Association& association : found->second) {
                    visit(association);
                }
            }
        }

    private:
        const ObjectGraph* graph_ = nullptr;
        std::vector<Association> first_;
        std::unordered_map<std::size_t, std::vector<Association>> more_;
    };

    // The index of `mappingName`, or none when it made nothing.
    std::optional<std::uint32_t> mappingIndex(std::string_view mappingName) const;

    ObjectGraph* sourceContext_ = nullptr;
    ObjectGraph* destinationContext_ = nullptr;
    std::map<std::string, std::uint32_t, std::less<>> mappings_;
    std::vector<std::vector<GraphObject*>> destinations_;  // by mapping index, in the order of association
    AssociationTable forward_;                             // by source
    AssociationTable reverse_;                             // by destination
    const int sourceVersion_;
    const int destinationVersion_;
    std::map<std::string, std::any, std::less<>> userInfo_;
};

}  // namespace plimo
