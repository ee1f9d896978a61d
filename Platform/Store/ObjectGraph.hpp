// An object graph of one model version held in memory, as a migration step reads
// its source store and builds its destination: objects with their attribute values
// (null is absent; integers, doubles, Booleans, texts, dates and bytes stay apart)
// and relationships whose inverses are kept in step. Fetches and counts go by
// entity name (sub-entities included) with predicates that are plain functions;
// lookups of a text key by value use an index kept per root entity and key.
//
// One thread at a time; a read-only graph refuses every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Store/GraphModel.hpp"
#include "Platform/Store/Value.hpp"

namespace plimo {

class GraphObject;
class ObjectGraph;

// The objects at one end of a relationship. A to-one holds its object alone, in
// place. A to-many holds its members in the order they were linked, in a list made
// on its first member; a long list keeps the position of each member beside it, so
// that linking and unlinking one object cost the same however many the list holds
// (a folder of 100,000 notes is filled one note at a time); an unlinked member
// leaves a hole that the next read, or enough further holes, closes. Which of the
// two an end is, its relationship says: the operations of the other kind are not
// used on it.
class GraphLinks {
public:
    // The object of a to-one; nullptr when none.
    GraphObject* one() const { return one_; }
    // The members of a to-many, without holes.
    const std::vector<GraphObject*>& members() const;
    bool empty() const { return one_ == nullptr && (!many_ || many_->list.size() == many_->holes); }
    // Makes `target` the object of a to-one (nullptr: none).
    void assignOne(GraphObject* target) { one_ = target; }
    // Adds `target` at the end of a to-many unless it is a member already.
    void add(GraphObject* target);
    // Unlinks `target` from either kind.
    void remove(GraphObject* target);
    void clear();
    // Puts the members of a to-many in the order they were made (GraphObject::sequence()).
    void sortByCreation();
    // Drops what only linking and unlinking need: the list's holes and positions.
    void settle();

private:
    struct Many {
        void compact();
        void index();

        std::vector<GraphObject*> list;                                            // nullptr where a member was removed
        std::unique_ptr<std::unordered_map<GraphObject*, std::size_t>> positions;  // long lists only
        std::size_t holes = 0;
    };

    GraphObject* one_ = nullptr;
    // Mutable: reading the members closes the holes.
    mutable std::unique_ptr<Many> many_;
};

class GraphObject {
public:
    GraphObject(ObjectGraph& graph, const GraphEntity& entity);
    ~GraphObject();
    GraphObject(const GraphObject&) = delete;
    GraphObject& operator=(const GraphObject&) = delete;

    const ObjectGraph& graph() const { return *graph_; }
    const GraphEntity& entity() const { return *entity_; }
    const std::string& entityName() const { return entity_->name(); }
    bool isDeleted() const { return deleted_; }

    // The attribute's value; null when it has none or the entity has no such attribute.
    const Value& value(std::string_view key) const;
    // Sets an attribute (null clears it). Throws std::invalid_argument for a key the
    // entity does not have and std::logic_error on a read-only graph.
    void set(std::string_view key, Value value);
    // The same by the attribute's place in entity().attributes(), for code that walks
    // every attribute. Requires: `index` is below entity().attributes().size().
    const Value& valueAt(std::size_t index) const { return values_[index]; }
    void setAt(std::size_t index, Value value);

    // The object of a to-one relationship; nullptr when none or no such relationship.
    GraphObject* object(std::string_view key) const;
    // The objects of a to-many relationship in the order they were added; empty when
    // none or no such relationship.
    const std::vector<GraphObject*>& objects(std::string_view key) const;
    // The object of the to-one relationship at `index` in entity().relationships();
    // nullptr when none.
    GraphObject* objectAt(std::size_t index) const { return links_[index].one(); }
    // Sets a to-one relationship (nullptr clears it), or replaces the objects of a
    // to-many with `target` alone (nullptr empties it); the inverse follows. Throws
    // as set() does.
    void setObject(std::string_view key, GraphObject* target);
    // Adds `target` to a to-many relationship; the inverse follows.
    void addObject(std::string_view key, GraphObject* target);
    // The same two by the relationship's place in entity().relationships(). Require:
    // `index` is below entity().relationships().size().
    void setObjectAt(std::size_t index, GraphObject* target);
    void addObjectAt(std::size_t index, GraphObject* target);
    // True when the entity has an attribute or relationship named `key`.
    bool hasProperty(std::string_view key) const;

    // "Entity <pk> {id: ...}": for log lines.
    std::string description() const;

    // The row key the object has in its store file (0 until it has one).
    std::int64_t primaryKey() const { return primaryKey_; }
    void setPrimaryKey(std::int64_t key) { primaryKey_ = key; }
    // The object's place in ObjectGraph::allObjects().
    std::size_t sequence() const { return sequence_; }

private:
    friend class ObjectGraph;

    std::size_t attributeIndex(std::string_view key) const;  // npos when none
    std::size_t relationshipIndex(std::string_view key) const;
    void checkWritable() const;
    // Adds or removes one end of a link, without its inverse.
    void linkOneSide(std::size_t relationship, GraphObject* target);
    void unlinkOneSide(std::size_t relationship, GraphObject* target);
    void setLink(std::size_t relationship, GraphObject* target, bool replace);
    // The objects linked at `relationship`, copied: unlinking them changes the list.
    std::vector<GraphObject*> linkedObjects(std::size_t relationship) const;

    ObjectGraph* graph_;
    const GraphEntity* entity_;
    // Both live in the graph's arena, as the object itself does, one slot for each
    // of the entity's attributes and relationships: a migration holds hundreds of
    // thousands of objects, twice, and vectors of their own would cost as much again.
    Value* values_;
    GraphLinks* links_;
    std::int64_t primaryKey_ = 0;
    std::size_t sequence_ = 0;  // position among the graph's objects
    bool deleted_ = false;
};

class ObjectGraph {
public:
    using Predicate = std::function<bool(const GraphObject&)>;

    explicit ObjectGraph(std::shared_ptr<const GraphModel> model, bool readOnly = false);
    ~ObjectGraph();
    ObjectGraph(const ObjectGraph&) = delete;
    ObjectGraph& operator=(const ObjectGraph&) = delete;

    const GraphModel& model() const { return *model_; }
    const std::shared_ptr<const GraphModel>& sharedModel() const { return model_; }
    bool isReadOnly() const { return readOnly_; }
    // Makes the graph read-only from now on (after it was loaded or settled). What
    // only changes needed goes: the indexes that fetchEqual() made for the work
    // before (a read-only graph makes again only those its readers ask for), and
    // the positions that long to-many lists keep of their members.
    void freeze();
    // Gives the memory that graphs leave for the graphs made after them back to the
    // system, for work that makes none for a while (writing a graph to its file).
    // Any thread.
    static void releaseSpareMemory();
    // Puts the members of every to-many relationship of every live object in the
    // order they were made, as a store file read back lists them.
    void sortLinksByCreation();

    // A new object of the named entity, its attributes at their defaults. Throws
    // std::invalid_argument for an unknown entity, std::logic_error when read-only.
    GraphObject& insert(std::string_view entityName);
    // Deletes `object`: it leaves every fetch, and every relationship that held it
    // lets go of it (nullify).
    void remove(GraphObject& object);

    // The live objects of the entity and its sub-entities, in the order they were
    // made, that match `predicate` (all when empty); at most `limit` (0: no limit).
    // Throws std::invalid_argument for an unknown entity.
    std::vector<GraphObject*> fetch(std::string_view entityName, const Predicate& predicate = {},
                                    std::size_t limit = 0) const;
    std::size_t count(std::string_view entityName, const Predicate& predicate = {}) const;
    // The live objects of the entity (sub-entities included) whose text `key` is
    // `value`, through the index; at most `limit`.
    std::vector<GraphObject*> fetchEqual(std::string_view entityName, std::string_view key, std::string_view value,
                                         std::size_t limit = 0) const;
    // The live objects of exactly this entity, in the order they were made.
    std::vector<GraphObject*> objectsOfExactEntity(const GraphEntity& entity) const;
    // Every object ever made, deleted ones included, in the order they were made.
    const std::vector<GraphObject*>& allObjects() const { return objects_; }

private:
    friend class GraphObject;
    using Index = std::unordered_multimap<std::string, GraphObject*>;
    // The objects of one root entity in the order they were made; deleted ones stay
    // until they are as many as the live ones, so that deleting many stays linear.
    struct RootObjects {
        std::vector<GraphObject*> objects;
        std::size_t deleted = 0;
    };

    void forgetIndex(const GraphEntity& root, std::string_view key);
    void forgetIndexes(const GraphEntity& root);

    // The objects and their value and link slots, which a graph keeps until it goes:
    // chunks filled one after the other instead of three allocations an object (a
    // migration reads and makes hundreds of thousands). Chunks that a graph gives
    // back are kept for the next graph while any graph lives.
    class Arena final : public std::pmr::memory_resource {
    public:
        Arena();
        ~Arena() override;
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;

    private:
        struct Block {
            void* block;
            std::size_t alignment;
        };
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void*, std::size_t, std::size_t) override {}  // all go with the arena
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        std::vector<void*> chunks_;
        std::size_t used_ = 0;  // in the last chunk
        std::vector<Block> large_;
    };

    std::shared_ptr<const GraphModel> model_;
    bool readOnly_;
    Arena arena_;
    std::vector<GraphObject*> objects_;  // made in arena_, destroyed by ~ObjectGraph
    std::map<const GraphEntity*, RootObjects> byRoot_;
    // By root entity, then by key: a change of one value forgets its key's index
    // without making a text of the key.
    mutable std::map<const GraphEntity*, std::map<std::string, Index, std::less<>>> indexes_;
};

// The value at a key path over to-one relationships ("group.kit.scope.id"); null
// when a step of the path is missing.
Value valueAtPath(const GraphObject& object, std::string_view path);
// The object at a path of to-one relationships ("group.kit"); nullptr when missing.
GraphObject* objectAtPath(const GraphObject& object, std::string_view path);

// Typed predicates over key paths, for fetches and counts.
ObjectGraph::Predicate keyEquals(std::string path, Value value);
ObjectGraph::Predicate keyIn(std::string path, std::vector<Value> values);
// True when the key path leads to no value and no object.
ObjectGraph::Predicate keyIsNil(std::string path);
ObjectGraph::Predicate allOf(std::vector<ObjectGraph::Predicate> predicates);
ObjectGraph::Predicate anyOf(std::vector<ObjectGraph::Predicate> predicates);

// Sorts `objects` by the value of `key` (a strict weak order: null first, equal
// values keep their order).
void sortByKey(std::vector<GraphObject*>& objects, std::string_view key, bool ascending);

}  // namespace plimo
