// What one step of a store migration shares with the code that runs inside it: the
// model versions it carries the store between and the user info, named values that
// the driver fills before the step runs ("userID": the account whose store it is)
// and that the step's policies read and extend.
//
// Lives on the thread of the migration, for the length of one step; not thread-safe.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plimo {

class GraphObject;
class ObjectGraph;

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

private:
    // The objects associated with one object, in the order of association. Most
    // objects have exactly one, which is kept without a list of its own.
    class Associated {
    public:
        void add(GraphObject* object);
        template <typename Visit>
        void forEach(Visit visit) const {
            if (first_ != nullptr) {
                visit(first_);
            }
            for (GraphObject* object : more_) {
                visit(object);
            }
        }

    private:
        GraphObject* first_ = nullptr;
        std::vector<GraphObject*> more_;
    };

    struct Associations {
        std::unordered_map<const GraphObject*, Associated> forward;
        std::unordered_map<const GraphObject*, Associated> reverse;
        std::vector<GraphObject*> destinations;
    };

    ObjectGraph* sourceContext_ = nullptr;
    ObjectGraph* destinationContext_ = nullptr;
    std::map<std::string, Associations, std::less<>> associations_;
    std::unordered_map<const GraphObject*, Associated> anyMapping_;
    const int sourceVersion_;
    const int destinationVersion_;
    std::map<std::string, std::any, std::less<>> userInfo_;
};

}  // namespace plimo
