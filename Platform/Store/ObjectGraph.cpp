#include "Platform/Store/ObjectGraph.hpp"

#include <algorithm>
#include <stdexcept>

namespace plimo {
namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);
// Below this many members a search of the list is cheaper than an index.
constexpr std::size_t kIndexedLinks = 16;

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

std::size_t GraphObject::attributeIndex(std::string_view key) const {
    const auto& attributes = entity_->attributes();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].name == key) {
            return i;
        }
    }
    return npos;
}

std::size_t GraphObject::relationshipIndex(std::string_view key) const {
    const auto& relationships = entity_->relationships();
    for (std::size_t i = 0; i < relationships.size(); ++i) {
        if (relationships[i].name == key) {
            return i;
        }
    }
    return npos;
}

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
    if (target != nullptr && !target->entity().isKindOf(graph_->model().entityNamed(described.destination))) {
        throw std::invalid_argument("Relationship " + entityName() + "." + described.name + " cannot hold " +
                                    target->description());
    }
    // A to-one that already holds `target` keeps it: unlinking and linking again would
    // only move this object to the end of the target's list.
    if (replace && target != nullptr && !described.toMany && !links_[relationship].empty() &&
        links_[relationship].members().front() == target) {
        return;
    }
    if (replace) {
        for (GraphObject* old : std::vector<GraphObject*>(links_[relationship].members())) {
            old->unlinkOneSide(old->relationshipIndex(described.inverse), this);
            unlinkOneSide(relationship, old);
        }
    }
    if (target == nullptr) {
        return;
    }
    const std::size_t inverse = target->relationshipIndex(described.inverse);
    // A to-one inverse holds one object: the target leaves the one it had.
    if (!target->entity().relationships()[inverse].toMany) {
        for (GraphObject* previous : std::vector<GraphObject*>(target->links_[inverse].members())) {
            previous->unlinkOneSide(previous->relationshipIndex(described.name), target);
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

void GraphObject::addObject(std::string_view key, GraphObject* target) {
    checkWritable();
    const std::size_t index = relationshipIndex(key);
    if (index == npos || !entity_->relationships()[index].toMany) {
        throw std::invalid_argument("Entity " + entityName() + " has no to-many relationship " + std::string(key));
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
        const std::string& inverse = object.entity().relationships()[i].inverse;
        // A copy: an object related to itself unlinks from this very list.
        for (GraphObject* target : std::vector<GraphObject*>(object.links_[i].members())) {
            target->unlinkOneSide(target->relationshipIndex(inverse), &object);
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
    const auto indexKey = std::make_pair(&entity->root(), std::string(key));
    auto index = indexes_.find(indexKey);
    if (index == indexes_.end()) {
        Index made;
        const auto root = byRoot_.find(&entity->root());
        if (root != byRoot_.end()) {
            for (GraphObject* object : root->second.objects) {
                if (const std::string* text = object->value(key).text(); text != nullptr && !object->deleted_) {
                    made.emplace(*text, object);
                }
            }
        }
        index = indexes_.emplace(indexKey, std::move(made)).first;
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
    if (!indexes_.empty()) {
        indexes_.erase(std::make_pair(&root, std::string(key)));
    }
}

void ObjectGraph::forgetIndexes(const GraphEntity& root) {
    std::erase_if(indexes_, [&](const auto& entry) { return entry.first.first == &root; });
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
