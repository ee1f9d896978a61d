// A condition on the objects of one entity, built as a typed tree with the functions
// below and never parsed from text:
//
//     equal("kitID", kitID) && equal("versionNumber", 0) && isIn("status", {"active", "trashed"})
//
// Key paths name an attribute or a to-one relationship, optionally through to-one
// relationships ("section.status", "kit.scope.id"). The same tree runs as SQL with
// bound parameters (against the store file) and in memory (against a context's
// unsaved objects), with the same answer either way:
// - a missing value (null, or a key path through an absent relationship) is equal to
//   nothing but null, is unequal to every other value, and is neither less nor
//   greater than anything;
// - texts compare by their bytes; numbers and Booleans by value;
// - contains() without options matches bytes; with options it compares texts after
//   Unicode normalisation, case folding and, when asked, removal of diacritics. A
//   search text never acts as a pattern: "%" and "_" are plain characters.
//
// Intentionally copyable and cheap to copy (the tree is shared and immutable); any
// thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/ObjectID.hpp"
#include "Platform/Store/Value.hpp"

namespace plimo {

enum class ComparisonOperator { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual };

// Options of a text search: [c] and [cd].
struct StringOptions {
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;
};

class Predicate {
public:
    struct Node {
        enum class Kind {
            constant,
            comparison,
            keyPathComparison,
            isNil,
            in,
            selfIn,
            contains,
            any,
            conjunction,
            disjunction,
            negation,
        };
        Kind kind = Kind::constant;
        std::string keyPath;       // comparison, keyPathComparison, isNil, in, contains, any
        std::string otherKeyPath;  // keyPathComparison: the right-hand side
        ComparisonOperator op = ComparisonOperator::equal;
        Value value;                      // comparison operand; constant: its truth (bool)
        std::vector<Value> values;        // in: the list; selfIn: ObjectIDs
        StringOptions options;            // contains
        std::vector<Predicate> children;  // conjunction, disjunction, negation (one), any (the condition)
    };

    // The predicate that every object satisfies.
    Predicate();

    const Node& node() const { return *node_; }

    // A readable form for logs and test messages: `(kitID == "K" AND status IN {"a"})`.
    std::string description() const;

    // The conjunction of this predicate and `other`, in that order.
    Predicate and_(const Predicate& other) const;
    // The conjunction of `others` followed by this predicate; with no others, a
    // conjunction of this predicate alone.
    Predicate and_(const std::vector<Predicate>& others) const;

    static Predicate make(Node node);

private:
    explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

    std::shared_ptr<const Node> node_;
};

Predicate truePredicate();
Predicate falsePredicate();

// `keyPath` op `value`. Comparing with null: equal() is the nil test, notEqual() its
// negation; the ordering operators are never true for null.
Predicate compare(std::string_view keyPath, ComparisonOperator op, Value value);
inline Predicate equal(std::string_view keyPath, Value value) {
    return compare(keyPath, ComparisonOperator::equal, std::move(value));
}
inline Predicate notEqual(std::string_view keyPath, Value value) {
    return compare(keyPath, ComparisonOperator::notEqual, std::move(value));
}
inline Predicate less(std::string_view keyPath, Value value) {
    return compare(keyPath, ComparisonOperator::less, std::move(value));
}
inline Predicate lessOrEqual(std::string_view keyPath, Value value) {
    return compare(keyPath, ComparisonOperator::lessOrEqual, std::move(value));
}
inline Predicate greater(std::string_view keyPath, Value value) {
    return compare(keyPath, ComparisonOperator::greater, std::move(value));
}
inline Predicate greaterOrEqual(std::string_view keyPath, Value value) {
    return compare(keyPath, ComparisonOperator::greaterOrEqual, std::move(value));
}

// The value at `keyPath` op the value at `otherKeyPath` of the same object
// ("asset.width < asset.height"). A missing value on either side makes every
// operator but notEqual false (and notEqual true): two missing values are not equal.
Predicate compareKeyPaths(std::string_view keyPath, ComparisonOperator op, std::string_view otherKeyPath);

Predicate isNil(std::string_view keyPath);
Predicate isNotNil(std::string_view keyPath);

// The value at `keyPath` is one of `values` (never true for null).
Predicate isIn(std::string_view keyPath, std::vector<Value> values);
// The object itself is one of `objects`; `!selfIn(...)` is NOT SELF IN.
Predicate selfIn(std::vector<ObjectID> objects);

// The text at `keyPath` contains `text`. An empty search text matches nothing.
Predicate contains(std::string_view keyPath, std::string text, StringOptions options = {});

// Some object of the to-many relationship `relationship` satisfies `condition`
// (which is written relative to the destination entity), all of it for one object.
// The relationship may be reached through to-ones ("asset.colors"); an absent
// object on the way has no members.
Predicate any(std::string_view relationship, Predicate condition);

Predicate andAll(std::vector<Predicate> predicates);
Predicate orAll(std::vector<Predicate> predicates);
Predicate operator&&(const Predicate& a, const Predicate& b);
Predicate operator||(const Predicate& a, const Predicate& b);
Predicate operator!(const Predicate& predicate);

}  // namespace plimo
