/*
 * Builds predicates as trees of nodes and turns such a tree into text. The free functions and
 * operators each fill a Node, and Predicate::make() moves it to the heap as const, so a finished
 * tree is never edited: combining predicates puts a new node above the given ones. Nothing here
 * evaluates a condition or checks a key path; the nodes only record what was asked. The text comes
 * from a walk down the tree, in which description() and describe() call each other once per level.
 */
#include "Platform/Store/Predicate.hpp"

namespace plimo {
namespace {

using Kind = Predicate::Node::Kind;

const char* operatorText(ComparisonOperator op) {
    switch (op) {
    case ComparisonOperator::equal: return "==";
    case ComparisonOperator::notEqual: return "!=";
    case ComparisonOperator::less: return "<";
    case ComparisonOperator::lessOrEqual: return "<=";
    case ComparisonOperator::greater: return ">";
    case ComparisonOperator::greaterOrEqual: return ">=";
    }
    // Reached only by a value that is none of the enumerators. With no default case in the switch,
    // compilers can warn when a new operator is left out.
    return "?";
}

std::string listText(const std::vector<Value>& values) {
    std::string text = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ", ") + values[i].description();
    }
    return text + "}";
}

// Compound nodes bring their own parentheses, so nesting stays readable without any precedence
// rules.
std::string describe(const Predicate::Node& node) {
    switch (node.kind) {
    // A value that holds no boolean reads as false here.
    case Kind::constant: return (node.value.boolean() && *node.value.boolean()) ? "TRUEPREDICATE" : "FALSEPREDICATE";
    case Kind::comparison: return node.keyPath + " " + operatorText(node.op) + " " + node.value.description();
    case Kind::keyPathComparison: return node.keyPath + " " + operatorText(node.op) + " " + node.otherKeyPath;
    case Kind::isNil: return node.keyPath + " == nil";
    case Kind::in: return node.keyPath + " IN " + listText(node.values);
    case Kind::selfIn: return "SELF IN " + listText(node.values);
    case Kind::contains: {
        std::string options;
        // The brackets appear only when an option is set: both give "CONTAINS[cd]", case alone
        // gives "CONTAINS[c]", neither gives plain "CONTAINS".
        if (node.options.caseInsensitive || node.options.diacriticInsensitive) {
            options = std::string("[") + (node.options.caseInsensitive ? "c" : "") +
                      (node.options.diacriticInsensitive ? "d" : "") + "]";
        }
        return node.keyPath + " CONTAINS" + options + " " + node.value.description();
    }
    // Needs at least one child, as negation does below; any() and operator! each supply exactly
    // one.
    case Kind::any: return "ANY " + node.keyPath + " (" + node.children.front().description() + ")";
    case Kind::conjunction:
    case Kind::disjunction: {
        // A compound without children reads "()", one with a single child "(a)".
        std::string text = "(";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0) {
                text += node.kind == Kind::conjunction ? " AND " : " OR ";
            }
            text += node.children[i].description();
        }
        return text + ")";
    }
    // The NOT covers the whole child although no parentheses are added: isNotNil("name") reads
    // "NOT name == nil".
    case Kind::negation: return "NOT " + node.children.front().description();
    }
    return "?";
}

Predicate constant(bool truth) {
    Predicate::Node node;
    node.kind = Kind::constant;
    node.value = truth;
    return Predicate::make(std::move(node));
}

Predicate compound(Kind kind, std::vector<Predicate> children) {
    Predicate::Node node;
    node.kind = kind;
    node.children = std::move(children);
    return Predicate::make(std::move(node));
}

}  // namespace

// The default predicate is the constant true. All default-made ones share a single node, built
// once on first use (the initialisation of a local static is thread-safe), so making one allocates
// nothing after that.
Predicate::Predicate() {
    static const std::shared_ptr<const Node> always = [] {
        Node node;
        node.kind = Kind::constant;
        node.value = true;
        return std::make_shared<const Node>(std::move(node));
    }();
    node_ = always;
}

Predicate Predicate::make(Node node) { return Predicate(std::make_shared<const Node>(std::move(node))); }

std::string Predicate::description() const { return describe(*node_); }

Predicate Predicate::and_(const Predicate& other) const { return compound(Kind::conjunction, {*this, other}); }

// Makes one flat conjunction with this predicate last: p.and_({a, b}) reads "(a AND b AND p)". An
// empty list gives a conjunction of p alone.
Predicate Predicate::and_(const std::vector<Predicate>& others) const {
    std::vector<Predicate> children = others;
    children.push_back(*this);
    return compound(Kind::conjunction, std::move(children));
}

Predicate truePredicate() { return constant(true); }
Predicate falsePredicate() { return constant(false); }

Predicate compare(std::string_view keyPath, ComparisonOperator op, Value value) {
    // Equality with null becomes a nil test, so compare("name", equal, null) gives the same node
    // as isNil("name"). The ordering operators keep a null value in an ordinary comparison node.
    if (value.isNull() && (op == ComparisonOperator::equal || op == ComparisonOperator::notEqual)) {
        return op == ComparisonOperator::equal ? isNil(keyPath) : isNotNil(keyPath);
    }
    Predicate::Node node;
    node.kind = Kind::comparison;
    node.keyPath = keyPath;
    node.op = op;
    node.value = std::move(value);
    return Predicate::make(std::move(node));
}

Predicate compareKeyPaths(std::string_view keyPath, ComparisonOperator op, std::string_view otherKeyPath) {
    Predicate::Node node;
    node.kind = Kind::keyPathComparison;
    node.keyPath = keyPath;
    node.op = op;
    node.otherKeyPath = otherKeyPath;
    return Predicate::make(std::move(node));
}

Predicate isNil(std::string_view keyPath) {
    Predicate::Node node;
    node.kind = Kind::isNil;
    node.keyPath = keyPath;
    return Predicate::make(std::move(node));
}

Predicate isNotNil(std::string_view keyPath) { return !isNil(keyPath); }

Predicate isIn(std::string_view keyPath, std::vector<Value> values) {
    Predicate::Node node;
    node.kind = Kind::in;
    node.keyPath = keyPath;
    node.values = std::move(values);
    return Predicate::make(std::move(node));
}

// Keeps the order and any duplicates of `objects`; an empty list stays a selfIn node and reads
// "SELF IN {}".
Predicate selfIn(std::vector<ObjectID> objects) {
    Predicate::Node node;
    node.kind = Kind::selfIn;
    node.values.reserve(objects.size());
    for (const ObjectID& id : objects) {
        node.values.emplace_back(id);
    }
    return Predicate::make(std::move(node));
}

Predicate contains(std::string_view keyPath, std::string text, StringOptions options) {
    Predicate::Node node;
    node.kind = Kind::contains;
    node.keyPath = keyPath;
    node.value = std::move(text);
    node.options = options;
    return Predicate::make(std::move(node));
}

// The relationship goes into keyPath, and the condition becomes the only child.
Predicate any(std::string_view relationship, Predicate condition) {
    Predicate::Node node;
    node.kind = Kind::any;
    node.keyPath = relationship;
    node.children.push_back(std::move(condition));
    return Predicate::make(std::move(node));
}

// Joins all the predicates in a single node, even when there are none or just one; the list is not
// simplified.
Predicate andAll(std::vector<Predicate> predicates) { return compound(Kind::conjunction, std::move(predicates)); }
Predicate orAll(std::vector<Predicate> predicates) { return compound(Kind::disjunction, std::move(predicates)); }
// Being overloaded, && and || evaluate both operands. Chains nest to the left: a && b && c reads
// "((a AND b) AND c)", where andAll({a, b, c}) reads "(a AND b AND c)".
Predicate operator&&(const Predicate& a, const Predicate& b) { return compound(Kind::conjunction, {a, b}); }
Predicate operator||(const Predicate& a, const Predicate& b) { return compound(Kind::disjunction, {a, b}); }
Predicate operator!(const Predicate& predicate) { return compound(Kind::negation, {predicate}); }

}  // namespace plimo
