/*
 * Turns a predicate tree into a form bound to one entity, then uses that one tree for two jobs:
 * writing a SQL condition and testing objects in memory. Construction runs compile(), which
 * resolves key paths, coerces operands and records the entities and to-one paths involved;
 * mistakes in the predicate stop the program there. sql() walks the tree through write(), with
 * SqlBuilder collecting joins, aliases and parameters, while evaluate() walks it through test().
 * The two walks must agree on every kind of node, null handling included, so a change to one needs
 * the matching change in the other. The tree points into the model, which must outlive it.
 */
#include "Platform/Store/CompiledPredicate.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContextState.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/StoreError.hpp"
#include "Platform/Store/TextFolding.hpp"

namespace plimo {
namespace {

using Kind = Predicate::Node::Kind;

// Lists longer than this travel as one JSON parameter instead of one parameter each,
// which keeps statements small and under SQLite's parameter limit.
constexpr std::size_t kMaxInlineListSize = 200;

// Packs the options into bits: 1 for case, 2 for diacritics, so both together give 3. The number
// goes into the SQL call to plimo_fold and is unpacked again in test(), so all these places must
// keep the same bits.
int foldFlags(const StringOptions& options) {
    return (options.caseInsensitive ? 1 : 0) | (options.diacriticInsensitive ? 2 : 0);
}

std::string describePath(const EntityDescription& entity, const std::string& keyPath) {
    return entity.name() + "." + keyPath;
}

}  // namespace

// Walks the path one key at a time. For "kit.scope.id" the first two rounds add kit and scope to
// the hops and move to their destination entities; the third finds no further dot and records the
// slot of id on the last entity. A final to-one is left out of the hops and reported through
// isRelationship instead.
ResolvedKeyPath ResolvedKeyPath::resolve(const Model& model, const EntityDescription& root,
                                         const std::string& keyPath) {
    ResolvedKeyPath path;
    const EntityDescription* entity = &root;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = keyPath.find('.', start);
        const std::string key = keyPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const auto property = entity->property(key);
        // A to-many is refused at any position, since a path must lead to a single value. That is
        // why an ANY predicate resolves only the part before its last dot here.
        if (!property || property->kind == EntityDescription::PropertyKind::toMany) {
            fatal("Predicate key path " + describePath(root, keyPath) + " names no attribute or to-one");
        }
        if (dot == std::string::npos) {
            path.entity = entity;
            path.slot = property->index;
            path.isRelationship = property->kind == EntityDescription::PropertyKind::toOne;
            // For a to-one the type keeps its default, text, so callers have to look at
            // isRelationship before they trust type.
            if (!path.isRelationship) {
                path.type = entity->attributes()[property->index].type;
            }
            return path;
        }
        if (property->kind != EntityDescription::PropertyKind::toOne) {
            fatal("Predicate key path " + describePath(root, keyPath) + " goes through an attribute");
        }
        const RelationshipDescription& hop = entity->toOneAt(property->index);
        path.hops.push_back(&hop);
        path.hopSlots.push_back(property->index);
        entity = &model.entity(hop.destinationIndex);
        start = dot + 1;
    }
}

// Follows the hops by loading one object after another. A hop that is null or whose object cannot
// be loaded ends the walk with null, which matches the NULL columns a LEFT JOIN gives for the same
// path.
Value ResolvedKeyPath::valueFrom(ManagedObject& object, ObjectContextState& state) const {
    ManagedObject* current = &object;
    // Keeps the object behind `current` alive while its slots are read. The result is returned by
    // value because this reference ends with the call.
    std::shared_ptr<ManagedObject> holder;
    for (const std::size_t slot : hopSlots) {
        const Value& target = current->valueAt(slot);
        if (target.isNull()) {
            return {};
        }
        holder = state.load(*target.objectID());
        if (!holder) {
            return {};
        }
        current = holder.get();
    }
    return current->valueAt(slot);
}

// Keeps the store by reference and the other two by pointer, so all three must outlive the
// builder. Sharing the counter and the parameter list is what lets a nested builder contribute to
// the same statement.
SqlBuilder::SqlBuilder(const PersistentStore& store, int* aliasCounter, std::vector<Value>* parameters)
    : store_(store), aliasCounter_(aliasCounter), parameters_(parameters) {}

std::string SqlBuilder::newAlias() { return "t" + std::to_string((*aliasCounter_)++); }

// Each step extends a key such as "t0.kit", then "t0.kit.scope", and looks it up before joining.
// If the counter stands at 1, the path kit, scope joins t1 and t2; a later path through kit finds
// "t0.kit" and reuses t1. The root alias is part of the key, so equal hops from different roots
// stay apart.
std::string SqlBuilder::aliasFor(const std::string& rootAlias, const std::vector<const RelationshipDescription*>& hops,
                                 std::size_t count) {
    std::string alias = rootAlias;
    std::string key = rootAlias;
    for (std::size_t i = 0; i < count; ++i) {
        key += "." + hops[i]->name;
        const auto found =
            std::find_if(aliases_.begin(), aliases_.end(), [&](const auto& entry) { return entry.first == key; });
        if (found != aliases_.end()) {
            alias = found->second;
            continue;
        }
        const std::string next = newAlias();
        // A LEFT JOIN keeps the root row when the to-one is empty. An inner join would drop it,
        // and conditions that can hold without the target, such as IS NULL, a negation or the
        // other side of an OR, would lose rows.
        joins_ += " LEFT JOIN " + store_.sql(hops[i]->destinationIndex).table + " " + next + " ON " + next +
                  ".\"pk\" = " + alias + "." + quoteIdentifier(hops[i]->name);
        aliases_.emplace_back(key, next);
        alias = next;
    }
    return alias;
}

// Joins the hops only. When the path ends in a to-one, its column is read on the owning table, so
// comparing a relationship needs no join to its destination.
std::string SqlBuilder::column(const std::string& rootAlias, const ResolvedKeyPath& path) {
    const std::string alias = aliasFor(rootAlias, path.hops, path.hops.size());
    return alias + "." + store_.sql(path.entity->index()).columns[path.slot];
}

// Adds the parameters as it writes their "?", so the caller must append the returned text before
// it adds further parameters. 200 values give 200 placeholders; 201 give one JSON array that
// json_each unpacks into rows. Callers handle an empty list themselves, before calling.
std::string SqlBuilder::placeholders(const std::vector<Value>& values) {
    if (values.size() > kMaxInlineListSize) {
        nlohmann::json list = nlohmann::json::array();
        for (const Value& value : values) {
            // JSON has no form for dates or object IDs, so they travel as a microsecond count and
            // a key.
            switch (value.kind()) {
            case Value::Kind::text: list.push_back(*value.text()); break;
            case Value::Kind::real: list.push_back(*value.real()); break;
            case Value::Kind::date: list.push_back(toMicroseconds(*value.date())); break;
            case Value::Kind::objectID: list.push_back(value.objectID()->key()); break;
            default: list.push_back(value.toInt64()); break;
            }
        }
        addParameter(Value(list.dump()));
        return "(SELECT value FROM json_each(?))";
    }
    std::string text = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += i == 0 ? "?" : ", ?";
        addParameter(values[i]);
    }
    return text + ")";
}

// One struct serves every kind of node, and each kind fills just the fields it needs. Operands are
// already coerced, resolved or folded here, so write() and test() use them as they are.
struct CompiledPredicate::Node {
    Kind kind = Kind::constant;
    bool truth = true;  // constant
    ResolvedKeyPath path;
    ComparisonOperator op = ComparisonOperator::equal;
    Value value;
    std::vector<Value> values;
    // Holds the same IDs as `values`: the set gives test() a hash lookup, the vector gives write()
    // its parameters.
    std::unordered_set<ObjectID> objects;  // selfIn
    int foldFlags = 0;
    std::vector<Node> children;
    ResolvedKeyPath otherPath;                            // keyPathComparison
    std::vector<const RelationshipDescription*> anyHops;  // to-ones before the to-many
    std::vector<std::size_t> anyHopSlots;
    const RelationshipDescription* anyRelationship = nullptr;
    // The condition on the to-many's destination is a complete predicate of its own, bound to that
    // entity, and is not among `children`.
    std::unique_ptr<CompiledPredicate> anyCondition;
};

namespace {

// Brings a predicate operand to the form the key path's slot stores.
Value coerceOperand(const ResolvedKeyPath& path, const Value& value, const ObjectContextState& state,
                    const std::string& where) {
    // Relationships accept object IDs only. The entity check applies to IDs that carry this
    // store's identifier, and the ID that ends up in the node is the one state.resolve() returns.
    if (path.isRelationship) {
        const ObjectID* id = value.objectID();
        if (id == nullptr) {
            fatal("Predicate compares the relationship " + where + " with " + value.description());
        }
        if (id->entityIndex() != path.entity->toOneAt(path.slot).destinationIndex &&
            id->storeIdentifier() == state.store->identifier()) {
            fatal("Predicate compares " + where + " with an object of another entity");
        }
        return Value(state.resolve(*id));
    }
    // Each matching case returns; a mismatch leaves the switch and stops the program below. An
    // operand of the wrong kind therefore never reaches SQL, where it would just fail to match
    // without a word.
    switch (path.type) {
    case AttributeType::text:
        if (value.text()) {
            return value;
        }
        break;
    case AttributeType::integer:
    case AttributeType::real:
    case AttributeType::boolean:
        if (value.isNumber()) {
            // Booleans are turned into integers, so the operand has one numeric form for both
            // evaluations; other numbers pass unchanged, even a real compared with an integer
            // attribute.
            return value.boolean() ? Value(value.toInt64()) : value;
        }
        break;
    case AttributeType::date:
        if (value.date()) {
            return value;
        }
        break;
    case AttributeType::binary:
        if (value.binary()) {
            return value;
        }
        break;
    // String maps cannot be compared with anything, so every operand ends in the failure below.
    case AttributeType::stringMap: break;
    }
    fatal("Predicate compares " + where + " with " + value.description());
}

}  // namespace

CompiledPredicate::CompiledPredicate(const Predicate& predicate, const EntityDescription& entity,
                                     const PersistentStore& store, const ObjectContextState& state)
    : entity_(&entity) {
    // The predicate's own entity counts as involved even when no key path is used, as with a
    // constant.
    involved_.insert(entity.index());
    root_ = std::make_unique<Node>(compile(predicate, store, state));
}

// For the hops [kit, scope] this records [kit] and then [kit, scope], skipping sequences already
// present. Sequences are equal when they hold the same relationship pointers, which works because
// those point into the one model. A path without hops records nothing.
void CompiledPredicate::notePath(const ResolvedKeyPath& path) {
    for (std::size_t count = 1; count <= path.hops.size(); ++count) {
        std::vector<const RelationshipDescription*> prefix(path.hops.begin(), path.hops.begin() + count);
        if (std::find(prefixes_.begin(), prefixes_.end(), prefix) == prefixes_.end()) {
            prefixes_.push_back(std::move(prefix));
        }
        involved_.insert(path.hops[count - 1]->destinationIndex);
    }
}

// AND, OR and NOT recurse on the same entity, while ANY builds a separate CompiledPredicate on the
// destination. The kind is copied from the source first, and CONTAINS may still replace it.
CompiledPredicate::Node CompiledPredicate::compile(const Predicate& source, const PersistentStore& store,
                                                   const ObjectContextState& state) {
    const Model& model = store.model();
    const EntityDescription& entity = *entity_;
    const Predicate::Node& in = source.node();
    Node node;
    node.kind = in.kind;
    switch (in.kind) {
    case Kind::constant: node.truth = in.value.boolean() && *in.value.boolean(); break;
    case Kind::comparison: {
        node.path = ResolvedKeyPath::resolve(model, entity, in.keyPath);
        node.op = in.op;
        // Object IDs have no meaningful order here, so a to-one allows only equal and notEqual.
        if (node.path.isRelationship && in.op != ComparisonOperator::equal && in.op != ComparisonOperator::notEqual) {
            fatal("Predicate orders the relationship " + describePath(entity, in.keyPath));
        }
        node.value = coerceOperand(node.path, in.value, state, describePath(entity, in.keyPath));
        notePath(node.path);
        break;
    }
    case Kind::keyPathComparison: {
        node.path = ResolvedKeyPath::resolve(model, entity, in.keyPath);
        node.otherPath = ResolvedKeyPath::resolve(model, entity, in.otherKeyPath);
        node.op = in.op;
        if (node.path.isRelationship || node.otherPath.isRelationship) {
            fatal("Predicate compares the relationship " + describePath(entity, in.keyPath) + " or " +
                  describePath(entity, in.otherKeyPath) + " with another key path");
        }
        notePath(node.path);
        notePath(node.otherPath);
        break;
    }
    case Kind::isNil:
        node.path = ResolvedKeyPath::resolve(model, entity, in.keyPath);
        notePath(node.path);
        break;
    case Kind::in:
        node.path = ResolvedKeyPath::resolve(model, entity, in.keyPath);
        for (const Value& value : in.values) {
            node.values.push_back(coerceOperand(node.path, value, state, describePath(entity, in.keyPath)));
        }
        notePath(node.path);
        break;
    case Kind::selfIn:
        for (const Value& value : in.values) {
            const ObjectID* id = value.objectID();
            if (id == nullptr) {
                fatal("SELF IN takes object IDs");
            }
            // The set and the list must both take the resolved ID, otherwise SQL and the in-memory
            // test would look for different objects.
            const ObjectID resolved = state.resolve(*id);
            node.objects.insert(resolved);
            node.values.emplace_back(resolved);
        }
        break;
    case Kind::contains: {
        node.path = ResolvedKeyPath::resolve(model, entity, in.keyPath);
        if (node.path.isRelationship || node.path.type != AttributeType::text || !in.value.text()) {
            fatal("CONTAINS needs a text attribute and a text: " + describePath(entity, in.keyPath));
        }
        node.foldFlags = foldFlags(in.options);
        // The needle is folded once, here, with the same options that are later applied to each
        // subject. Neither evaluation folds it again.
        const std::string needle = node.foldFlags == 0 ? *in.value.text()
                                                       : foldText(*in.value.text(), in.options.caseInsensitive,
                                                                  in.options.diacriticInsensitive);
        // Checked after folding, because the folded text is what gets searched for. Without this
        // case std::string::find would report a match at position 0 in every text.
        if (needle.empty()) {
            // Nothing contains the empty text, in either evaluation.
            node.kind = Kind::constant;
            node.truth = false;
        }
        node.value = needle;
        notePath(node.path);
        break;
    }
    case Kind::any: {
        // To-ones up to the last dot lead to the entity that owns the to-many.
        const EntityDescription* owner = &entity;
        std::string relationship = in.keyPath;
        // For "kit.scope.parts" the part before the last dot resolves to hops [kit] with scope as
        // the final slot. Scope is then appended, giving [kit, scope], and "parts" is looked up on
        // scope's destination. Without a dot the to-many belongs to the predicate's own entity.
        if (const std::size_t dot = in.keyPath.rfind('.'); dot != std::string::npos) {
            const ResolvedKeyPath hops = ResolvedKeyPath::resolve(model, entity, in.keyPath.substr(0, dot));
            if (!hops.isRelationship) {
                fatal("ANY goes through an attribute: " + describePath(entity, in.keyPath));
            }
            node.anyHops = hops.hops;
            node.anyHopSlots = hops.hopSlots;
            node.anyHops.push_back(&hops.entity->toOneAt(hops.slot));
            node.anyHopSlots.push_back(hops.slot);
            owner = &model.entity(node.anyHops.back()->destinationIndex);
            relationship = in.keyPath.substr(dot + 1);
            // The resolved path lacks its final to-one, so a copy with the full hop list is noted;
            // otherwise the owner's entity would be missing from the involved ones.
            ResolvedKeyPath prefix = hops;
            prefix.hops = node.anyHops;
            notePath(prefix);
        }
        const auto property = owner->property(relationship);
        if (!property || property->kind != EntityDescription::PropertyKind::toMany) {
            fatal("ANY needs a to-many relationship: " + describePath(entity, in.keyPath));
        }
        node.anyRelationship = &owner->toManys()[property->index];
        node.anyCondition = std::make_unique<CompiledPredicate>(
            in.children.front(), model.entity(node.anyRelationship->destinationIndex), store, state);
        // Carries over the destination entity, which the nested constructor inserted, and
        // everything its condition reaches, so a change deep inside nested ANY conditions is still
        // seen as relevant.
        for (const std::uint32_t involved : node.anyCondition->involved_) {
            involved_.insert(involved);
        }
        break;
    }
    case Kind::conjunction:
    case Kind::disjunction:
    case Kind::negation:
        for (const Predicate& child : in.children) {
            node.children.push_back(compile(child, store, state));
        }
        break;
    }
    return node;
}

// Defined here because Node is complete only in this file, and unique_ptr needs the complete type
// to delete it.
CompiledPredicate::~CompiledPredicate() = default;
// A move hands over the root node without relocating it, so pointers given out by fixedSlots() and
// anyConditions() stay valid as long as the new owner lives.
CompiledPredicate::CompiledPredicate(CompiledPredicate&&) noexcept = default;

// Looks at the root alone: a conjunction of true constants, or an empty one, answers false here
// although it accepts every object.
bool CompiledPredicate::isConstantTrue() const { return root_->kind == Kind::constant && root_->truth; }

std::vector<CompiledPredicate::AnyCondition> CompiledPredicate::anyConditions() const {
    std::vector<AnyCondition> conditions;
    collectAny(*root_, conditions);
    return conditions;
}

// Goes through AND, OR and NOT but not into an ANY's own condition; callers reach nested ones
// through the `condition` pointer. The pointers belong to this predicate's tree.
void CompiledPredicate::collectAny(const Node& node, std::vector<AnyCondition>& conditions) const {
    if (node.kind == Kind::any) {
        conditions.push_back({node.anyHops, node.anyRelationship, node.anyCondition.get()});
    }
    for (const Node& child : node.children) {
        collectAny(child, conditions);
    }
}

std::string CompiledPredicate::sql(SqlBuilder& builder, const std::string& rootAlias) const {
    return write(*root_, false, builder, rootAlias);
}

// Each leaf adds its parameters as it writes their "?", and children are written left to right, so
// list order and text order agree. Reordering the pieces of an expression would bind values to the
// wrong placeholders.
std::string CompiledPredicate::write(const Node& node, bool negated, SqlBuilder& builder,
                                     const std::string& rootAlias) const {
    // Under an odd number of NOTs a comparison with NULL must read as false, not as
    // SQL's unknown (which NOT keeps unknown): such leaves are wrapped in COALESCE.
    // Outside any NOT, unknown and false select the same rows.
    auto twoValued = [negated](std::string expression) {
        return negated ? "COALESCE(" + expression + ", 0)" : expression;
    };
    switch (node.kind) {
    case Kind::constant: return node.truth ? "1" : "0";
    case Kind::comparison: {
        const std::string column = builder.column(rootAlias, node.path);
        builder.addParameter(node.value);
        switch (node.op) {
        case ComparisonOperator::equal: return twoValued(column + " = ?");
        // IS NOT treats NULL as an ordinary value: NULL IS NOT 5 is true, just as test() finds an
        // absent value unequal. It never yields unknown, so it needs no COALESCE.
        case ComparisonOperator::notEqual: return column + " IS NOT ?";
        case ComparisonOperator::less: return twoValued(column + " < ?");
        case ComparisonOperator::lessOrEqual: return twoValued(column + " <= ?");
        case ComparisonOperator::greater: return twoValued(column + " > ?");
        case ComparisonOperator::greaterOrEqual: return twoValued(column + " >= ?");
        }
        return "0";
    }
    case Kind::keyPathComparison: {
        const std::string left = builder.column(rootAlias, node.path);
        const std::string right = builder.column(rootAlias, node.otherPath);
        switch (node.op) {
        case ComparisonOperator::equal: return twoValued(left + " = " + right);
        // Holds whenever either side is NULL, including both. IS NOT would call two NULLs equal
        // and so differ from test(), which counts a pair as equal only when both are present.
        case ComparisonOperator::notEqual: return "COALESCE(" + left + " = " + right + ", 0) = 0";
        case ComparisonOperator::less: return twoValued(left + " < " + right);
        case ComparisonOperator::lessOrEqual: return twoValued(left + " <= " + right);
        case ComparisonOperator::greater: return twoValued(left + " > " + right);
        case ComparisonOperator::greaterOrEqual: return twoValued(left + " >= " + right);
        }
        return "0";
    }
    // Also true when a hop on the way is empty, since the joined columns are then NULL;
    // valueFrom() returns null in that case too.
    case Kind::isNil: return builder.column(rootAlias, node.path) + " IS NULL";
    case Kind::in: {
        // Returns before column() is called, so an empty list adds no join and never produces
        // empty parentheses.
        if (node.values.empty()) {
            return "0";
        }
        const std::string column = builder.column(rootAlias, node.path);
        return twoValued(column + " IN " + builder.placeholders(node.values));
    }
    case Kind::selfIn:
        if (node.values.empty()) {
            return "0";
        }
        return rootAlias + ".\"pk\" IN " + builder.placeholders(node.values);
    case Kind::contains: {
        const std::string column = builder.column(rootAlias, node.path);
        // Only the column is folded in SQL. The function plimo_fold has to be known to the
        // connection that runs the statement.
        const std::string subject =
            node.foldFlags == 0 ? column : "plimo_fold(" + column + ", " + std::to_string(node.foldFlags) + ")";
        builder.addParameter(node.value);
        return twoValued("instr(" + subject + ", ?) > 0");
    }
    case Kind::any: {
        const RelationshipDescription& relationship = *node.anyRelationship;
        // The nested builder collects its own joins, which belong inside the subquery, but draws
        // aliases from the same counter and appends to the same parameters. This keeps a nested
        // table from hiding an outer alias that the subquery refers to.
        SqlBuilder inner(builder.store(), builder.aliasCounter(), builder.parameters());
        const std::string alias = inner.newAlias();
        // Has to run before inner.joins() is read below, as writing the condition is what fills in
        // those joins.
        const std::string condition = node.anyCondition->sql(inner, alias);
        // The hops to the owner are joined in the outer query. If one is empty, the owner's key is
        // NULL, the link in the WHERE never holds and EXISTS is false, as in test().
        const std::string owner = builder.aliasFor(rootAlias, node.anyHops, node.anyHops.size());
        return "EXISTS (SELECT 1 FROM " + builder.store().sql(relationship.destinationIndex).table + " " + alias +
               inner.joins() + " WHERE " + alias + "." + quoteIdentifier(relationship.inverse) + " = " + owner +
               ".\"pk\" AND (" + condition + "))";
    }
    case Kind::conjunction:
    case Kind::disjunction: {
        // An empty AND is true and an empty OR is false, the same answers the loops in test()
        // give.
        if (node.children.empty()) {
            return node.kind == Kind::conjunction ? "1" : "0";
        }
        std::string text = "(";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0) {
                text += node.kind == Kind::conjunction ? " AND " : " OR ";
            }
            text += write(node.children[i], negated, builder, rootAlias);
        }
        return text + ")";
    }
    // Flips the flag for everything below, so a second NOT switches the wrapping off again. With a
    // NULL count, NOT (count > 5) becomes NOT (COALESCE(count > ?, 0)), which is 1, and test()
    // likewise returns the opposite of false.
    case Kind::negation: return "NOT (" + write(node.children.front(), !negated, builder, rootAlias) + ")";
    }
    return "0";
}

// Reads slots of the object itself and loads nothing. False means only that the question is open
// and evaluate() must decide.
bool CompiledPredicate::quicklyExcludes(const ManagedObject& object) const {
    const auto failsEquality = [&](const Node& node) {
        // With no hops the slot's value is the key path's value, as evaluate() reads it.
        return node.kind == Kind::comparison && node.op == ComparisonOperator::equal && node.path.hops.empty() &&
               !(object.valueAt(node.path.slot) == node.value);
    };
    // Under OR or NOT a failed equality proves nothing about the whole, so only the root itself or
    // the direct children of a top AND are considered. Conjunctions nested deeper are not
    // searched.
    if (root_->kind != Kind::conjunction) {
        return failsEquality(*root_);
    }
    return std::any_of(root_->children.begin(), root_->children.end(), failsEquality);
}

std::vector<CompiledPredicate::FixedSlot> CompiledPredicate::fixedSlots() const {
    // Gives an IS NIL condition a null whose address stays valid after the call. The other
    // pointers lead into this predicate's nodes and are valid only while it lives.
    static const Value none;
    std::vector<FixedSlot> fixed;
    const auto note = [&](const Node& node) {
        if (!node.path.hops.empty()) {
            return;
        }
        FixedSlot slot{node.path.slot, {}};
        if (node.kind == Kind::comparison && node.op == ComparisonOperator::equal) {
            slot.values.push_back(&node.value);
        } else if (node.kind == Kind::in) {
            for (const Value& value : node.values) {
                slot.values.push_back(&value);
            }
        } else if (node.kind == Kind::isNil) {
            slot.values.push_back(&none);
        } else {
            return;
        }
        // Two conditions on one slot: the shorter list is the tighter bound.
        const auto same =
            std::find_if(fixed.begin(), fixed.end(), [&](const FixedSlot& f) { return f.slot == slot.slot; });
        // With "kind IN (1, 2, 3)" and "kind = 2" the single value replaces the three; lists of
        // equal length keep the first. The lists are not intersected, so the result is a bound
        // that holds but not always the narrowest. An empty list means that no object can match.
        if (same == fixed.end()) {
            fixed.push_back(std::move(slot));
        } else if (slot.values.size() < same->values.size()) {
            *same = std::move(slot);
        }
    };
    if (root_->kind == Kind::conjunction) {
        for (const Node& child : root_->children) {
            note(child);
        }
    } else {
        note(*root_);
    }
    return fixed;
}

// One scratch value serves the whole walk, so nodes whose paths have hops reuse it.
bool CompiledPredicate::evaluate(ManagedObject& object, ObjectContextState& state) const {
    Value scratch;
    return test(*root_, object, state, scratch);
}

namespace {

// The value at `path` from `object`, read in place when the path has no hops.
const Value& valueAt(const ResolvedKeyPath& path, ManagedObject& object, ObjectContextState& state, Value& scratch) {
    if (path.hopSlots.empty()) {
        return object.valueAt(path.slot);
    }
    // The next read through a path with hops overwrites this, so a caller must be done with one
    // reference before it asks for another.
    scratch = path.valueFrom(object, state);
    return scratch;
}

}  // namespace

// Fetches test every unsaved object of a large page this way, so the test copies
// nothing it can read in place: values at paths without hops are not copied.
bool CompiledPredicate::test(const Node& node, ManagedObject& object, ObjectContextState& state, Value& scratch) const {
    switch (node.kind) {
    case Kind::constant: return node.truth;
    case Kind::comparison: {
        const Value& value = valueAt(node.path, object, state, scratch);
        // Comes before the null check, because an absent value does count as unequal. For every
        // other operator null gives false, as the SQL form does.
        if (node.op == ComparisonOperator::notEqual) {
            return !(value == node.value);
        }
        if (value.isNull()) {
            return false;
        }
        if (node.op == ComparisonOperator::equal) {
            return value == node.value;
        }
        const auto order = compareForSort(value, node.value);
        switch (node.op) {
        case ComparisonOperator::less: return order < 0;
        case ComparisonOperator::lessOrEqual: return order <= 0;
        case ComparisonOperator::greater: return order > 0;
        case ComparisonOperator::greaterOrEqual: return order >= 0;
        default: return false;
        }
    }
    case Kind::keyPathComparison: {
        // Both sides are copied, since two paths with hops could not share the one scratch value.
        const Value left = node.path.valueFrom(object, state);
        const Value right = node.otherPath.valueFrom(object, state);
        const bool bothPresent = !left.isNull() && !right.isNull();
        switch (node.op) {
        case ComparisonOperator::equal: return bothPresent && left == right;
        case ComparisonOperator::notEqual: return !(bothPresent && left == right);
        case ComparisonOperator::less: return bothPresent && compareForSort(left, right) < 0;
        case ComparisonOperator::lessOrEqual: return bothPresent && compareForSort(left, right) <= 0;
        case ComparisonOperator::greater: return bothPresent && compareForSort(left, right) > 0;
        case ComparisonOperator::greaterOrEqual: return bothPresent && compareForSort(left, right) >= 0;
        }
        return false;
    }
    case Kind::isNil: return valueAt(node.path, object, state, scratch).isNull();
    case Kind::in: {
        const Value& value = valueAt(node.path, object, state, scratch);
        if (value.isNull()) {
            return false;
        }
        return std::any_of(node.values.begin(), node.values.end(),
                           [&](const Value& candidate) { return candidate == value; });
    }
    case Kind::selfIn: return node.objects.contains(object.objectID());
    case Kind::contains: {
        const Value& value = valueAt(node.path, object, state, scratch);
        const std::string* text = value.text();
        // Covers null: an absent text contains nothing.
        if (text == nullptr) {
            return false;
        }
        if (node.foldFlags == 0) {
            return text->find(*node.value.text()) != std::string::npos;
        }
        const std::string folded = foldText(*text, (node.foldFlags & 1) != 0, (node.foldFlags & 2) != 0);
        return folded.find(*node.value.text()) != std::string::npos;
    }
    case Kind::any: {
        ManagedObject* owner = &object;
        std::shared_ptr<ManagedObject> holder;
        // `holder` keeps the owner alive both during the walk and while its members are tested. A
        // missing object on the way means there are no members, so the answer is false.
        for (const std::size_t slot : node.anyHopSlots) {
            const Value& target = owner->valueAt(slot);
            if (target.isNull()) {
                return false;
            }
            holder = state.load(*target.objectID());
            if (!holder) {
                return false;
            }
            owner = holder.get();
        }
        // Stops at the first member that satisfies the condition. The nested evaluate() brings its
        // own scratch value, and an owner without members gives false.
        for (const auto& member : owner->objects(node.anyRelationship->name)) {
            if (node.anyCondition->evaluate(*member, state)) {
                return true;
            }
        }
        return false;
    }
    // Children are tested in order and the first failure ends the walk, so a cheap condition
    // placed first can spare the object loads of later ones.
    case Kind::conjunction:
        for (const Node& child : node.children) {
            if (!test(child, object, state, scratch)) {
                return false;
            }
        }
        return true;
    case Kind::disjunction:
        for (const Node& child : node.children) {
            if (test(child, object, state, scratch)) {
                return true;
            }
        }
        return false;
    case Kind::negation: return !test(node.children.front(), object, state, scratch);
    }
    return false;
}

}  // namespace plimo
