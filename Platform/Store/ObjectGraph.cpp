#include "Platform/Store/ObjectGraph.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {
namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);
// Below this many members a search of the list is cheaper than an index.
constexpr std::size_t kIndexedLinks = 16;

// The chunks of graph arenas, kept for reuse while any graph lives: the steps of a
// migration each make a graph about as large as the last, and fresh memory costs a
// page fault a page. Given back to the system with the last graph.
class RecycledChunks {
public:
    static constexpr std::size_t kSize = std::size_t{1} << 20;

    void lease() {
        MutexLock lock(mutex_);
        ++leases_;
    }
    void release() {
        std::vector<void*> kept;
        {
            MutexLock lock(mutex_);
            if (--leases_ == 0) {
                kept.swap(free_);
            }
        }
        for (void* chunk : kept) {
            ::operator delete(chunk, std::align_val_t(kChunkAlignment));
        }
    }
    void* take() {
        {
            MutexLock lock(mutex_);
            if (!free_.empty()) {
                void* chunk = free_.back();
                free_.pop_back();
                return chunk;
            }
        }
        return ::operator new(kSize, std::align_val_t(kChunkAlignment));
    }
    void give(void* chunk) {
        {
            MutexLock lock(mutex_);
            if (leases_ > 0) {
                try {
                    free_.push_back(chunk);
                    return;
                } catch (...) {
                    // No room to keep it: it goes back below.
                }
            }
        }
        ::operator delete(chunk, std::align_val_t(kChunkAlignment));
    }

    static constexpr std::size_t kChunkAlignment = alignof(std::max_align_t);

private:
    Mutex mutex_;
    std::size_t leases_ PLIMO_GUARDED_BY(mutex_) = 0;
    std::vector<void*> free_ PLIMO_GUARDED_BY(mutex_);
};

RecycledChunks& recycledChunks() {
    static RecycledChunks* const chunks = new RecycledChunks;  // outlives every graph
    return *chunks;
}

const std::vector<GraphObject*>& noObjects() {
    static const std::vector<GraphObject*> none;
    return none;
}

}  // namespace

const std::vector<GraphObject*>& GraphLinks::members() const {
    if (holes_ != 0) {
        compact();
    }
    return list_;
}

void GraphLinks::assignOne(GraphObject* target) {
    list_.assign(1, target);
    positions_.reset();
    holes_ = 0;
}

void GraphLinks::add(GraphObject* target) {
    if (positions_) {
        if (positions_->emplace(target, list_.size()).second) {
            list_.push_back(target);
        }
        return;
    }
    if (std::find(list_.begin(), list_.end(), target) != list_.end()) {
        return;
    }
    list_.push_back(target);
    if (list_.size() > kIndexedLinks) {
        index();
    }
}

void GraphLinks::remove(GraphObject* target) {
    if (!positions_) {
        std::erase(list_, target);
        return;
    }
    const auto found = positions_->find(target);
    if (found == positions_->end()) {
        return;
    }
    list_[found->second] = nullptr;
    positions_->erase(found);
    // Closed once holes are half the list: each removal then pays a constant share.
    if (++holes_ > list_.size() / 2) {
        compact();
    }
}

void GraphLinks::clear() {
    list_.clear();
    positions_.reset();
    holes_ = 0;
}

void GraphLinks::sortByCreation() {
    if (holes_ != 0) {
        compact();
    }
    if (std::is_sorted(list_.begin(), list_.end(),
                       [](const GraphObject* a, const GraphObject* b) { return a->sequence() < b->sequence(); })) {
        return;
    }
    std::sort(list_.begin(), list_.end(),
              [](const GraphObject* a, const GraphObject* b) { return a->sequence() < b->sequence(); });
    if (positions_) {
        index();
    }
}

void GraphLinks::compact() const {
    std::erase(list_, nullptr);
    holes_ = 0;
    positions_.reset();
    if (list_.size() > kIndexedLinks) {
        index();
    }
}

void GraphLinks::index() const {
    positions_ = std::make_unique<std::unordered_map<GraphObject*, std::size_t>>();
    positions_->reserve(list_.size());
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i] != nullptr) {
            positions_->emplace(list_[i], i);
        }
    }
}

GraphObject::GraphObject(ObjectGraph& graph, const GraphEntity& entity)
    : graph_(&graph),
      entity_(&entity),
      values_(entity.attributes().size(), std::pmr::polymorphic_allocator<Value>(&graph.arena_)),
      links_(entity.relationships().size(), std::pmr::polymorphic_allocator<GraphLinks>(&graph.arena_)) {}

std::size_t GraphObject::attributeIndex(std::string_view key) const { return entity_->attributeIndex(key); }

std::size_t GraphObject::relationshipIndex(std::string_view key) const { return entity_->relationshipIndex(key); }

void GraphObject::checkWritable() const {
    if (graph_->readOnly_) {
        throw std::logic_error("The source of a migration is read-only: " + description());
    }
}

const Value& GraphObject::value(std::string_view key) const {
    const std::size_t index = attributeIndex(key);
    return index == npos ? Value::null() : values_[index];
}

void GraphObject::set(std::string_view key, Value value) {
    checkWritable();
    const std::size_t index = attributeIndex(key);
    if (index == npos) {
        throw std::invalid_argument("Entity " + entityName() + " has no attribute " + std::string(key));
    }
    graph_->forgetIndex(entity_->root(), key);
    values_[index] = std::move(value);
}

void GraphObject::setAt(std::size_t index, Value value) {
    checkWritable();
    graph_->forgetIndex(entity_->root(), entity_->attributes()[index].name);
    values_[index] = std::move(value);
}

GraphObject* GraphObject::object(std::string_view key) const {
    const std::size_t index = relationshipIndex(key);
    if (index == npos || entity_->relationships()[index].toMany || links_[index].empty()) {
        return nullptr;
    }
    return links_[index].members().front();
}

const std::vector<GraphObject*>& GraphObject::objects(std::string_view key) const {
    const std::size_t index = relationshipIndex(key);
    if (index == npos || !entity_->relationships()[index].toMany) {
        return noObjects();
    }
    return links_[index].members();
}

bool GraphObject::hasProperty(std::string_view key) const {
    return attributeIndex(key) != npos || relationshipIndex(key) != npos;
}

void GraphObject::linkOneSide(std::size_t relationship, GraphObject* target) {
    if (!entity_->relationships()[relationship].toMany) {
        links_[relationship].assignOne(target);
    } else {
        links_[relationship].add(target);
    }
}

void GraphObject::unlinkOneSide(std::size_t relationship, GraphObject* target) { links_[relationship].remove(target); }

void GraphObject::setLink(std::size_t relationship, GraphObject* target, bool replace) {
    const GraphRelationship& described = entity_->relationships()[relationship];
    if (target != nullptr && !target->entity().isKindOf(*described.destinationEntity)) {
        throw std::invalid_argument("Relationship " + entityName() + "." + described.name + " cannot hold " +
                                    target->description());
    }
    // A to-one that already holds `target` keeps it: unlinking and linking again would
    // only move this object to the end of the target's list.
    if (replace && target != nullptr && !described.toMany && !links_[relationship].empty() &&
        links_[relationship].members().front() == target) {
        return;
    }
    if (replace && !links_[relationship].empty()) {
        for (GraphObject* old : std::vector<GraphObject*>(links_[relationship].members())) {
            old->unlinkOneSide(described.inverseIndex, this);
            unlinkOneSide(relationship, old);
        }
    }
    if (target == nullptr) {
        return;
    }
    const std::size_t inverse = described.inverseIndex;
    const GraphRelationship& inverseDescribed = target->entity().relationships()[inverse];
    // A to-one inverse holds one object: the target leaves the one it had.
    if (!inverseDescribed.toMany && !target->links_[inverse].empty()) {
        for (GraphObject* previous : std::vector<GraphObject*>(target->links_[inverse].members())) {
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
    for (void* chunk : chunks_) {
        recycledChunks().give(chunk);
    }
    for (const auto& [block, alignment] : large_) {
        ::operator delete(block, std::align_val_t(alignment));
    }
    recycledChunks().release();
}

void* ObjectGraph::Arena::do_allocate(std::size_t bytes, std::size_t alignment) {
    // A request of a quarter chunk or more would waste much of one: it has a block
    // of its own.
    if (bytes >= RecycledChunks::kSize / 4 || alignment > RecycledChunks::kChunkAlignment) {
        large_.reserve(large_.size() + 1);
        void* block = ::operator new(bytes, std::align_val_t(alignment));
        large_.push_back({block, alignment});
        return block;
    }
    std::size_t start = (used_ + alignment - 1) & ~(alignment - 1);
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
    RootObjects& root = byRoot_[&entity->root()];
    GraphObject* object = new (arena_.allocate(sizeof(GraphObject), alignof(GraphObject))) GraphObject(*this, *entity);
    try {
        objects_.push_back(object);
    } catch (...) {
        object->~GraphObject();
        throw;
    }
    object->sequence_ = objects_.size() - 1;
    root.objects.push_back(object);  // a failure leaves the object made but never fetched
    forgetIndexes(entity->root());
    for (std::size_t i = 0; i < entity->attributes().size(); ++i) {
        object->values_[i] = entity->attributes()[i].defaultValue;
    }
    return *object;
}

void ObjectGraph::remove(GraphObject& object) {
    if (readOnly_) {
        throw std::logic_error("The source of a migration is read-only");
    }
    if (object.deleted_) {
        return;
    }
    for (std::size_t i = 0; i < object.links_.size(); ++i) {
        if (object.links_[i].empty()) {
            continue;
        }
        const std::size_t inverse = object.entity().relationships()[i].inverseIndex;
        // A copy: an object related to itself unlinks from this very list.
        for (GraphObject* target : std::vector<GraphObject*>(object.links_[i].members())) {
            target->unlinkOneSide(inverse, &object);
        }
        object.links_[i].clear();
    }
    object.deleted_ = true;
    forgetIndexes(object.entity().root());
    RootObjects& root = byRoot_[&object.entity().root()];
    if (++root.deleted > root.objects.size() / 2) {
        std::erase_if(root.objects, [](const GraphObject* kept) { return kept->deleted_; });
        root.deleted = 0;
    }
}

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
    const auto root = byRoot_.find(&entity->root());
    if (root == byRoot_.end()) {
        return found;
    }
    for (GraphObject* object : root->second.objects) {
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
        if (match->second->entity().isKindOf(*entity)) {
            found.push_back(match->second);
        }
    }
    // The index keeps no order: objects come in the order they were made.
    std::sort(found.begin(), found.end(),
              [](const GraphObject* a, const GraphObject* b) { return a->sequence_ < b->sequence_; });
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
            if (!object->deleted_ && &object->entity() == &entity) {
                found.push_back(object);
            }
        }
    }
    return found;
}

void ObjectGraph::forgetIndex(const GraphEntity& root, std::string_view key) {
    if (indexes_.empty()) {
        return;
    }
    if (const auto ofRoot = indexes_.find(&root); ofRoot != indexes_.end()) {
        if (const auto index = ofRoot->second.find(key); index != ofRoot->second.end()) {
            ofRoot->second.erase(index);
        }
    }
}

void ObjectGraph::forgetIndexes(const GraphEntity& root) {
    if (!indexes_.empty()) {
        indexes_.erase(&root);
    }
}

GraphObject* objectAtPath(const GraphObject& object, std::string_view path) {
    const GraphObject* current = &object;
    while (current != nullptr) {
        const std::size_t dot = path.find('.');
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
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        return object.value(path);
    }
    const GraphObject* owner = objectAtPath(object, path.substr(0, dot));
    return owner == nullptr ? Value() : owner->value(path.substr(dot + 1));
}

ObjectGraph::Predicate keyEquals(std::string path, Value value) {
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
        return valueAtPath(object, path).isNull() && objectAtPath(object, path) == nullptr;
    };
}

ObjectGraph::Predicate allOf(std::vector<ObjectGraph::Predicate> predicates) {
    return [predicates = std::move(predicates)](const GraphObject& object) {
        return std::all_of(predicates.begin(), predicates.end(), [&](const auto& p) { return p(object); });
    };
}

ObjectGraph::Predicate anyOf(std::vector<ObjectGraph::Predicate> predicates) {
    return [predicates = std::move(predicates)](const GraphObject& object) {
        return std::any_of(predicates.begin(), predicates.end(), [&](const auto& p) { return p(object); });
    };
}

void sortByKey(std::vector<GraphObject*>& objects, std::string_view key, bool ascending) {
    std::stable_sort(objects.begin(), objects.end(), [&](const GraphObject* a, const GraphObject* b) {
        const std::weak_ordering order = compareForSort(a->value(key), b->value(key));
        return ascending ? order < 0 : order > 0;
    });
}

}  // namespace plimo
