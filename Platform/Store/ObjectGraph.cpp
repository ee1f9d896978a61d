/*
 * Keeps a graph of objects in memory, with both sides of every relationship in step, and answers
 * fetches over it. An ObjectGraph places its objects, their values and their links in an arena,
 * whose chunks pass from graph to graph through one pool for the process. Links are made in
 * GraphObject::setLink(), which writes the inverse side too and frees a to-one inverse from its
 * former partner. Lookups by text use indexes that are built at first need and dropped when a
 * value or the set of objects changes. A graph is filled while writable, and after freeze() its
 * setters throw. The path and predicate functions at the end serve as filters for fetch().
 */
#include "Platform/Store/ObjectGraph.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {
namespace {

// Stands for an unknown key in the results of attributeIndex() and relationshipIndex().
constexpr std::size_t npos = static_cast<std::size_t>(-1);
// Below this many members a search of the list is cheaper than an index.
constexpr std::size_t kIndexedLinks = 16;

// The chunks of graph arenas, kept for reuse while any graph lives: the steps of a
// migration each make a graph about as large as the last, and fresh memory costs a
// page fault a page. Given back to the system with the last graph. Each is mapped
// on its own, so that one given back leaves the process at once: from the heap,
// freed chunks would keep the process as large as its largest graphs ever were.
class RecycledChunks {
public:
    // 1,048,576 bytes. unmap() passes this same size, so every chunk in the pool must have been
    // mapped with it.
    static constexpr std::size_t kSize = std::size_t{1} << 20;

    void lease() {
        MutexLock lock(mutex_);
        ++leases_;
    }
    // The list is swapped out under the lock and unmapped after it, so that other threads do not
    // wait for the system calls.
    void release() {
        std::vector<void*> kept;
        {
            MutexLock lock(mutex_);
            if (--leases_ == 0) {
                kept.swap(free_);
            }
        }
        for (void* chunk : kept) {
            unmap(chunk);
        }
    }
    // A recycled chunk still holds the bytes of its last graph, while a new mapping is all zeros.
    // Whoever takes one must construct its objects and not count on zeroed memory.
    void* take() {
        {
            MutexLock lock(mutex_);
            if (!free_.empty()) {
                void* chunk = free_.back();
                free_.pop_back();
                return chunk;
            }
        }
        void* chunk = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure as MAP_FAILED, which is not a null pointer.
        if (chunk == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return chunk;
    }
    // Frees the chunks kept for graphs yet to be made.
    void releaseSpare() {
        // The leases are untouched, so chunks given back later by living graphs are kept again.
        std::vector<void*> kept;
        {
            MutexLock lock(mutex_);
            kept.swap(free_);
        }
        for (void* chunk : kept) {
            unmap(chunk);
        }
    }
    void give(void* chunk) {
        {
            MutexLock lock(mutex_);
            if (leases_ > 0) {
                // Arenas give their chunks back from a destructor, so a failure to grow the list
                // must not get out of here.
                try {
                    free_.push_back(chunk);
                    return;
                } catch (...) {
                    // No room to keep it: it goes back below.
                }
            }
        }
        unmap(chunk);
    }

    // Pages are aligned beyond anything an object needs.
    static constexpr std::size_t kChunkAlignment = alignof(std::max_align_t);

private:
    static void unmap(void* chunk) { ::munmap(chunk, kSize); }

    Mutex mutex_;
    std::size_t leases_ PLIMO_GUARDED_BY(mutex_) = 0;
    std::vector<void*> free_ PLIMO_GUARDED_BY(mutex_);
};

RecycledChunks& recycledChunks() {
    static RecycledChunks* const chunks = new RecycledChunks;  // outlives every graph
    return *chunks;
}

// Lets the functions that return a list by reference answer for a missing relationship. It lives
// as long as the process, so the reference stays good.
const std::vector<GraphObject*>& noObjects() {
    static const std::vector<GraphObject*> none;
    return none;
}

}  // namespace

const std::vector<GraphObject*>& GraphLinks::members() const {
    if (!many_) {
        return noObjects();
    }
    // Holes are closed before the list is handed out, so callers meet no null. Through the pointer
    // this changes the list even though the method is const; after settle() there are no holes and
    // it only reads.
    if (many_->holes != 0) {
        many_->compact();
    }
    return many_->list;
}

void GraphLinks::add(GraphObject* target) {
    if (!many_) {
        many_ = std::make_unique<Many>();
    }
    Many& many = *many_;
    // emplace() refuses a target that is already there, which keeps members unique. The position
    // it stores is the size before push_back, the very place the target then takes.
    if (many.positions) {
        if (many.positions->emplace(target, many.list.size()).second) {
            many.list.push_back(target);
        }
        return;
    }
    if (std::find(many.list.begin(), many.list.end(), target) != many.list.end()) {
        return;
    }
    many.list.push_back(target);
    // The 17th member brings the index into being; up to 16 are searched one by one.
    if (many.list.size() > kIndexedLinks) {
        many.index();
    }
}

// Covers both kinds of link, so the caller need not say which this is. A target that is not linked
// changes nothing.
void GraphLinks::remove(GraphObject* target) {
    if (one_ == target) {
        one_ = nullptr;
    }
    if (!many_) {
        return;
    }
    Many& many = *many_;
    if (!many.positions) {
        std::erase(many.list, target);
        return;
    }
    const auto found = many.positions->find(target);
    if (found == many.positions->end()) {
        return;
    }
    // A null is left instead of erasing, which would shift the later members and make their stored
    // positions wrong.
    many.list[found->second] = nullptr;
    many.positions->erase(found);
    // Closed once holes are half the list: each removal then pays a constant share.
    if (++many.holes > many.list.size() / 2) {
        many.compact();
    }
}

// Clears this side only; the other sides must have been unlinked before, as ObjectGraph::remove()
// does.
void GraphLinks::clear() {
    one_ = nullptr;
    many_.reset();
}

void GraphLinks::sortByCreation() {
    if (!many_) {
        return;
    }
    Many& many = *many_;
    // The comparison reads through every pointer, so no null may be left in the list.
    if (many.holes != 0) {
        many.compact();
    }
    const auto byCreation = [](const GraphObject* a, const GraphObject* b) { return a->sequence() < b->sequence(); };
    if (std::is_sorted(many.list.begin(), many.list.end(), byCreation)) {
        return;
    }
    std::sort(many.list.begin(), many.list.end(), byCreation);
    // Sorting moved the members, and the index holds their old positions.
    if (many.positions) {
        many.index();
    }
}

void GraphLinks::settle() {
    if (many_) {
        if (many_->holes != 0) {
            many_->compact();
        }
        // The index serves add() and remove() only, so a list that will not change again can do
        // without it.
        many_->positions.reset();
    }
}

void GraphLinks::Many::compact() {
    std::erase(list, nullptr);
    holes = 0;
    // Closing the holes moved members forward, so the old positions are thrown away and made again
    // only for a list still long enough.
    positions.reset();
    if (list.size() > kIndexedLinks) {
        index();
    }
}

void GraphLinks::Many::index() {
    positions = std::make_unique<std::unordered_map<GraphObject*, std::size_t>>();
    positions->reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] != nullptr) {
            positions->emplace(list[i], i);
        }
    }
}

// Values and links are two arrays in the arena, parallel to the entity's attributes and
// relationships. Room for at least one element is asked for, so that an entity without any makes
// no request of zero bytes.
GraphObject::GraphObject(ObjectGraph& graph, const GraphEntity& entity)
    : graph_(&graph),
      entity_(&entity),
      values_(static_cast<Value*>(
          graph.arena_.allocate(sizeof(Value) * std::max<std::size_t>(entity.attributes().size(), 1), alignof(Value)))),
      links_(static_cast<GraphLinks*>(graph.arena_.allocate(
          sizeof(GraphLinks) * std::max<std::size_t>(entity.relationships().size(), 1), alignof(GraphLinks)))) {
    // Neither throws: copying a value shares what it holds.
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
        new (&values_[i]) Value(entity.attributes()[i].defaultValue);
    }
    std::uninitialized_default_construct_n(links_, entity.relationships().size());
}

// Ends the lives of the elements but frees nothing, as the memory is the arena's. The counts have
// to be those the constructor used, so the entity's description must not change in between.
GraphObject::~GraphObject() {
    std::destroy_n(values_, entity_->attributes().size());
    std::destroy_n(links_, entity_->relationships().size());
}

std::size_t GraphObject::attributeIndex(std::string_view key) const { return entity_->attributeIndex(key); }

std::size_t GraphObject::relationshipIndex(std::string_view key) const { return entity_->relationshipIndex(key); }

// The setters call this before anything else, so a refused change leaves the object as it was.
// linkOneSide() and unlinkOneSide() do not check.
void GraphObject::checkWritable() const {
    if (graph_->readOnly_) {
        throw std::logic_error("The source of a migration is read-only: " + description());
    }
}

const Value& GraphObject::value(std::string_view key) const {
    const std::size_t index = attributeIndex(key);
    // Reading an unknown key gives null, while set() throws for it. fetchEqual() relies on this
    // when it reads a key that some entities under a root lack.
    return index == npos ? Value::null() : values_[index];
}

void GraphObject::set(std::string_view key, Value value) {
    checkWritable();
    const std::size_t index = attributeIndex(key);
    if (index == npos) {
        throw std::invalid_argument("Entity " + entityName() + " has no attribute " + std::string(key));
    }
    // The index lists this object under its old text, so it has to go when the value changes.
    // Indexes are kept by root entity, hence root() and not the object's own entity.
    graph_->forgetIndex(entity_->root(), key);
    values_[index] = std::move(value);
}

// The index is not checked: it must be below the entity's number of attributes.
void GraphObject::setAt(std::size_t index, Value value) {
    checkWritable();
    graph_->forgetIndex(entity_->root(), entity_->attributes()[index].name);
    values_[index] = std::move(value);
}

GraphObject* GraphObject::object(std::string_view key) const {
    const std::size_t index = relationshipIndex(key);
    // An unknown key, a to-many and an empty to-one all give nullptr, and the caller cannot tell
    // them apart.
    if (index == npos || entity_->relationships()[index].toMany) {
        return nullptr;
    }
    return links_[index].one();
}

const std::vector<GraphObject*>& GraphObject::objects(std::string_view key) const {
    const std::size_t index = relationshipIndex(key);
    if (index == npos || !entity_->relationships()[index].toMany) {
        return noObjects();
    }
    // A reference to the live list: linking or unlinking while walking it would disturb the walk.
    // linkedObjects() returns a copy for that case.
    return links_[index].members();
}

bool GraphObject::hasProperty(std::string_view key) const {
    return attributeIndex(key) != npos || relationshipIndex(key) != npos;
}

// Writes this side only, so it has to be paired with a call on the target. A to-one is simply
// overwritten, so its former partner must have been unlinked first.
void GraphObject::linkOneSide(std::size_t relationship, GraphObject* target) {
    if (!entity_->relationships()[relationship].toMany) {
        links_[relationship].assignOne(target);
    } else {
        links_[relationship].add(target);
    }
}

void GraphObject::unlinkOneSide(std::size_t relationship, GraphObject* target) { links_[relationship].remove(target); }

std::vector<GraphObject*> GraphObject::linkedObjects(std::size_t relationship) const {
    if (entity_->relationships()[relationship].toMany) {
        return links_[relationship].members();
    }
    GraphObject* one = links_[relationship].one();
    return one == nullptr ? std::vector<GraphObject*>() : std::vector<GraphObject*>{one};
}

void GraphObject::setLink(std::size_t relationship, GraphObject* target, bool replace) {
    const GraphRelationship& described = entity_->relationships()[relationship];
    // Checked before anything is unlinked, so that a wrong target leaves the old links in place.
    if (target != nullptr && !target->entity().isKindOf(*described.destinationEntity)) {
        throw std::invalid_argument("Relationship " + entityName() + "." + described.name + " cannot hold " +
                                    target->description());
    }
    // A to-one that already holds `target` keeps it: unlinking and linking again would
    // only move this object to the end of the target's list.
    if (replace && target != nullptr && !described.toMany && links_[relationship].one() == target) {
        return;
    }
    if (replace && !links_[relationship].empty()) {
        // Each old partner is unlinked from both sides. The loop walks a copy, since
        // unlinkOneSide() changes the list itself.
        for (GraphObject* old : linkedObjects(relationship)) {
            old->unlinkOneSide(described.inverseIndex, this);
            unlinkOneSide(relationship, old);
        }
    }
    // With `replace` a null target has just cleared the relationship; without it, null does
    // nothing.
    if (target == nullptr) {
        return;
    }
    const std::size_t inverse = described.inverseIndex;
    const GraphRelationship& inverseDescribed = target->entity().relationships()[inverse];
    // A to-one inverse holds one object: the target leaves the one it had.
    if (!inverseDescribed.toMany) {
        if (GraphObject* previous = target->links_[inverse].one()) {
            previous->unlinkOneSide(inverseDescribed.inverseIndex, target);
            target->unlinkOneSide(inverse, previous);
        }
    }
    linkOneSide(relationship, target);
    target->linkOneSide(inverse, this);
}

void GraphObject::setObject(std::string_view key, GraphObject* target) {
    checkWritable();
    const std::size_t index = relationshipIndex(key);
    if (index == npos) {
        throw std::invalid_argument("Entity " + entityName() + " has no relationship " + std::string(key));
    }
    // On a to-many relationship this puts `target` in place of the whole list, or empties the list
    // when it is null.
    setLink(index, target, true);
}

void GraphObject::setObjectAt(std::size_t index, GraphObject* target) {
    checkWritable();
    setLink(index, target, true);
}

void GraphObject::addObject(std::string_view key, GraphObject* target) {
    checkWritable();
    const std::size_t index = relationshipIndex(key);
    if (index == npos || !entity_->relationships()[index].toMany) {
        throw std::invalid_argument("Entity " + entityName() + " has no to-many relationship " + std::string(key));
    }
    // Without `replace` the present members stay, and a null target is ignored.
    setLink(index, target, false);
}

void GraphObject::addObjectAt(std::size_t index, GraphObject* target) {
    checkWritable();
    if (!entity_->relationships()[index].toMany) {
        throw std::invalid_argument("Entity " + entityName() + " has no to-many relationship " +
                                    entity_->relationships()[index].name);
    }
    setLink(index, target, false);
}

// Gives the entity name and the primary key, followed by the id in braces; an entity without an
// "id" attribute reads as null there, and the braces are left out.
std::string GraphObject::description() const {
    std::string text = entityName() + " " + std::to_string(primaryKey_);
    const Value& id = value("id");
    if (!id.isNull()) {
        text += " {id: " + id.description() + "}";
    }
    return text;
}

ObjectGraph::Arena::Arena() { recycledChunks().lease(); }

ObjectGraph::Arena::~Arena() {
    // Given back while this arena still has its lease, so the pool keeps the chunks for other
    // graphs. If this was the last lease, release() unmaps them.
    for (void* chunk : chunks_) {
        recycledChunks().give(chunk);
    }
    // Memory from the aligned operator new must be freed with the same alignment, which is why it
    // was stored beside each block.
    for (const auto& [block, alignment] : large_) {
        ::operator delete(block, std::align_val_t(alignment));
    }
    recycledChunks().release();
}

void* ObjectGraph::Arena::do_allocate(std::size_t bytes, std::size_t alignment) {
    // A request of a quarter chunk or more would waste much of one: it has a block
    // of its own.
    if (bytes >= RecycledChunks::kSize / 4 || alignment > RecycledChunks::kChunkAlignment) {
        // Room in the list comes first: push_back then cannot fail and lose the block just
        // allocated. The chunk list below does the same.
        large_.reserve(large_.size() + 1);
        void* block = ::operator new(bytes, std::align_val_t(alignment));
        large_.push_back({block, alignment});
        return block;
    }
    // Rounds up to the next multiple of the alignment, which must be a power of two: with 13 bytes
    // used and an alignment of 8, (13 + 7) & ~7 gives 16.
    std::size_t start = (used_ + alignment - 1) & ~(alignment - 1);
    // The rest of the old chunk stays unused. A new one always has room, since requests of 262,144
    // bytes or more went to blocks of their own.
    if (chunks_.empty() || start + bytes > RecycledChunks::kSize) {
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back(recycledChunks().take());
        start = 0;
    }
    used_ = start + bytes;
    return static_cast<char*>(chunks_.back()) + start;
}

ObjectGraph::ObjectGraph(std::shared_ptr<const GraphModel> model, bool readOnly)
    : model_(std::move(model)), readOnly_(readOnly) {}

ObjectGraph::~ObjectGraph() {
    // The arena only hands out memory; what the objects hold themselves goes here.
    for (GraphObject* object : objects_) {
        object->~GraphObject();
    }
}

GraphObject& ObjectGraph::insert(std::string_view entityName) {
    if (readOnly_) {
        throw std::logic_error("The source of a migration is read-only");
    }
    const GraphEntity* entity = model_->findEntity(entityName);
    if (entity == nullptr) {
        throw std::invalid_argument("No entity named " + std::string(entityName));
    }
    // Filed under the root of the entity, so that a fetch of a parent entity has the objects of
    // its subentities in the same list.
    RootObjects& root = byRoot_[&entity->root()];
    GraphObject* object = new (arena_.allocate(sizeof(GraphObject), alignof(GraphObject))) GraphObject(*this, *entity);
    try {
        objects_.push_back(object);
    } catch (...) {
        // Only the destructor is called: the memory belongs to the arena and goes with it.
        object->~GraphObject();
        throw;
    }
    // objects_ keeps removed objects, so these numbers rise from 0 and are not used twice. Sorting
    // by creation rests on that.
    object->sequence_ = objects_.size() - 1;
    root.objects.push_back(object);  // a failure leaves the object made but never fetched
    // Indexes already built for this root do not know the new object.
    forgetIndexes(entity->root());
    return *object;
}

void ObjectGraph::remove(GraphObject& object) {
    if (readOnly_) {
        throw std::logic_error("The source of a migration is read-only");
    }
    if (object.deleted_) {
        return;
    }
    for (std::size_t i = 0; i < object.entity().relationships().size(); ++i) {
        if (object.links_[i].empty()) {
            continue;
        }
        const std::size_t inverse = object.entity().relationships()[i].inverseIndex;
        // A copy: an object related to itself unlinks from this very list.
        for (GraphObject* target : object.linkedObjects(i)) {
            target->unlinkOneSide(inverse, &object);
        }
        object.links_[i].clear();
    }
    // The object stays in memory until the graph goes, so pointers to it remain valid; fetches
    // pass over it by this flag.
    object.deleted_ = true;
    forgetIndexes(object.entity().root());
    RootObjects& root = byRoot_[&object.entity().root()];
    // Swept out only once more than half are removed: of 10 objects, the first 5 removals just
    // count and the 6th drops all 6. The 4 others keep their order.
    if (++root.deleted > root.objects.size() / 2) {
        std::erase_if(root.objects, [](const GraphObject* kept) { return kept->deleted_; });
        root.deleted = 0;
    }
}

void ObjectGraph::freeze() {
    readOnly_ = true;
    // Frees the memory of indexes used while filling the graph; fetchEqual() makes again those it
    // needs.
    indexes_.clear();
    for (GraphObject* object : objects_) {
        const auto& relationships = object->entity().relationships();
        for (std::size_t i = 0; i < relationships.size(); ++i) {
            if (relationships[i].toMany) {
                object->links_[i].settle();
            }
        }
    }
}

// The pool is shared, so this frees the spare chunks of the whole process, not those of one graph.
void ObjectGraph::releaseSpareMemory() { recycledChunks().releaseSpare(); }

// To-many lists are in the order of linking until this puts them in the order their members were
// made.
void ObjectGraph::sortLinksByCreation() {
    for (GraphObject* object : objects_) {
        if (object->deleted_) {
            continue;
        }
        const auto& relationships = object->entity().relationships();
        for (std::size_t i = 0; i < relationships.size(); ++i) {
            if (relationships[i].toMany) {
                object->links_[i].sortByCreation();
            }
        }
    }
}

std::vector<GraphObject*> ObjectGraph::fetch(std::string_view entityName, const Predicate& predicate,
                                             std::size_t limit) const {
    const GraphEntity* entity = model_->findEntity(entityName);
    if (entity == nullptr) {
        throw std::invalid_argument("Cannot fetch the unknown entity " + std::string(entityName));
    }
    std::vector<GraphObject*> found;
    // Looked up with find(), as a const method cannot have the map add an entry for a root without
    // objects.
    const auto root = byRoot_.find(&entity->root());
    if (root == byRoot_.end()) {
        return found;
    }
    for (GraphObject* object : root->second.objects) {
        // isKindOf() lets the objects of subentities through, and an empty predicate accepts
        // everything. The list is in the order of creation, so a limit keeps the oldest matches; a
        // limit of 0 means none.
        if (!object->deleted_ && object->entity().isKindOf(*entity) && (!predicate || predicate(*object))) {
            found.push_back(object);
            if (limit != 0 && found.size() == limit) {
                break;
            }
        }
    }
    return found;
}

std::size_t ObjectGraph::count(std::string_view entityName, const Predicate& predicate) const {
    return fetch(entityName, predicate).size();
}

// Finds objects by a text value through an index for the root and key, built at the first call.
// Though const, it may thus change indexes_.
std::vector<GraphObject*> ObjectGraph::fetchEqual(std::string_view entityName, std::string_view key,
                                                  std::string_view value, std::size_t limit) const {
    const GraphEntity* entity = model_->findEntity(entityName);
    if (entity == nullptr) {
        throw std::invalid_argument("Cannot fetch the unknown entity " + std::string(entityName));
    }
    auto& ofRoot = indexes_[&entity->root()];
    auto index = ofRoot.find(key);
    if (index == ofRoot.end()) {
        Index made;
        const auto root = byRoot_.find(&entity->root());
        if (root != byRoot_.end()) {
            for (GraphObject* object : root->second.objects) {
                // Only texts are indexed: an object whose value is null or of another kind is
                // never found here.
                if (const std::string* text = object->value(key).text(); text != nullptr && !object->deleted_) {
                    made.emplace(*text, object);
                }
            }
        }
        index = ofRoot.emplace(std::string(key), std::move(made)).first;
    }
    std::vector<GraphObject*> found;
    const auto [first, last] = index->second.equal_range(std::string(value));
    for (auto match = first; match != last; ++match) {
        // The index covers everything under the root, so other entities are filtered out now. No
        // test for removed objects is needed, as remove() drops the indexes of their root.
        if (match->second->entity().isKindOf(*entity)) {
            found.push_back(match->second);
        }
    }
    // The index keeps no order: objects come in the order they were made.
    std::sort(found.begin(), found.end(),
              [](const GraphObject* a, const GraphObject* b) { return a->sequence_ < b->sequence_; });
    // Cut after sorting, so that a limit keeps the objects made first and not an arbitrary few.
    if (limit != 0 && found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

std::vector<GraphObject*> ObjectGraph::objectsOfExactEntity(const GraphEntity& entity) const {
    std::vector<GraphObject*> found;
    const auto root = byRoot_.find(&entity.root());
    if (root != byRoot_.end()) {
        for (GraphObject* object : root->second.objects) {
            // Compares the entity itself, so objects of subentities are left out, unlike in
            // fetch().
            if (!object->deleted_ && &object->entity() == &entity) {
                found.push_back(object);
            }
        }
    }
    return found;
}

void ObjectGraph::forgetIndex(const GraphEntity& root, std::string_view key) {
    // Each value set comes through here, so a graph without any index pays only for this test.
    if (indexes_.empty()) {
        return;
    }
    if (const auto ofRoot = indexes_.find(&root); ofRoot != indexes_.end()) {
        if (const auto index = ofRoot->second.find(key); index != ofRoot->second.end()) {
            ofRoot->second.erase(index);
        }
    }
}

// Drops the indexes of all keys, since an object added or removed can concern each of them.
void ObjectGraph::forgetIndexes(const GraphEntity& root) {
    if (!indexes_.empty()) {
        indexes_.erase(&root);
    }
}

GraphObject* objectAtPath(const GraphObject& object, std::string_view path) {
    const GraphObject* current = &object;
    while (current != nullptr) {
        const std::size_t dot = path.find('.');
        // For "a.b" the first round follows "a" and cuts the path to "b"; the second finds no dot
        // and returns the object at "b". A null link on the way ends the loop with nullptr.
        GraphObject* next = current->object(path.substr(0, dot));
        if (dot == std::string_view::npos) {
            return next;
        }
        current = next;
        path.remove_prefix(dot + 1);
    }
    return nullptr;
}

Value valueAtPath(const GraphObject& object, std::string_view path) {
    // Splits at the last dot: "a.b.c" reads the attribute "c" of the object at "a.b". If a link on
    // the way is null, the result is an empty Value and not an error.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        return object.value(path);
    }
    const GraphObject* owner = objectAtPath(object, path.substr(0, dot));
    return owner == nullptr ? Value() : owner->value(path.substr(dot + 1));
}

ObjectGraph::Predicate keyEquals(std::string path, Value value) {
    // The path and the value are moved into the predicate, so it can outlive the caller's
    // arguments.
    return [path = std::move(path), value = std::move(value)](const GraphObject& object) {
        return valueAtPath(object, path) == value;
    };
}

ObjectGraph::Predicate keyIn(std::string path, std::vector<Value> values) {
    return [path = std::move(path), values = std::move(values)](const GraphObject& object) {
        const Value found = valueAtPath(object, path);
        return std::find(values.begin(), values.end(), found) != values.end();
    };
}

ObjectGraph::Predicate keyIsNil(std::string path) {
    return [path = std::move(path)](const GraphObject& object) {
        // The path may end in an attribute or a to-one. The name of a to-one reads as a null value
        // even when it is set, so the object is asked for as well.
        return valueAtPath(object, path).isNull() && objectAtPath(object, path) == nullptr;
    };
}

ObjectGraph::Predicate allOf(std::vector<ObjectGraph::Predicate> predicates) {
    return [predicates = std::move(predicates)](const GraphObject& object) {
        // An empty list accepts every object; in anyOf() an empty list accepts none.
        return std::all_of(predicates.begin(), predicates.end(), [&](const auto& p) { return p(object); });
    };
}

ObjectGraph::Predicate anyOf(std::vector<ObjectGraph::Predicate> predicates) {
    return [predicates = std::move(predicates)](const GraphObject& object) {
        return std::any_of(predicates.begin(), predicates.end(), [&](const auto& p) { return p(object); });
    };
}

void sortByKey(std::vector<GraphObject*>& objects, std::string_view key, bool ascending) {
    // Stable, so equal keys keep their order: sorting by a lesser key first and the main key
    // second gives a sort by both. Descending turns the comparison round instead of reversing the
    // result, which keeps ties in order there too.
    std::stable_sort(objects.begin(), objects.end(), [&](const GraphObject* a, const GraphObject* b) {
        const std::weak_ordering order = compareForSort(a->value(key), b->value(key));
        return ascending ? order < 0 : order > 0;
    });
}

}  // namespace plimo
