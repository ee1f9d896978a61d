// The key/value store: small per-user texts (preferences, sync tokens, app usage)
// kept in the user's store as "Meta" rows, one text value under a group and a key.
// Meta rows are local only: never synced, no id, status or dates.
//
// One row per group and key: the store refuses to save a second (a unique index).
// A context may still hold more than one for a while (an unsaved insert beside a
// saved row, or two unsaved inserts); then every reader and set() take the same
// row, the one that precedes(): saved rows before unsaved ones, the lowest row id
// first, unsaved rows in the order they were inserted. A reader that took another
// row would show a value that no writer changes any more.
//
// Operations without a context use the current session's context for the calling
// thread and do nothing without a session. Rows live on their context's queue.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/ManagedObject.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"

namespace plimo {

class ObjectContext;

class Meta : public ManagedObject {
public:
    static constexpr std::string_view entityName = "Meta";

    // Absent texts read as "".
    std::string group() const { return string("group"); }
    std::string key() const { return string("key"); }
    std::string value() const { return string("value"); }
    void setGroup(std::string_view group) { setValue("group", group); }
    void setKey(std::string_view key) { setValue("key", key); }
    void setValue(std::string_view value) { ManagedObject::setValue("value", value); }
    using ManagedObject::setValue;
    using ManagedObject::value;

    // True when readers take `a` rather than `b` for the same group and key.
    static bool precedes(const Meta& a, const Meta& b);

    // The row of `key` in `group` that precedes the others, or nullptr (also when
    // the fetch fails).
    static std::shared_ptr<Meta> fetch(MetaKey key, MetaGroup group, ObjectContext* moc = nullptr);
    // The rows of `group`, in the store's order; empty when the fetch fails.
    static std::vector<std::shared_ptr<Meta>> fetchGroup(MetaGroup group, ObjectContext* moc = nullptr);
    // Key text → the row of `group` that precedes the others of that key.
    static std::map<std::string, std::shared_ptr<Meta>> rowsForGroup(MetaGroup group, ObjectContext* moc = nullptr);
    // Key text → value text of the rows of rowsForGroup().
    static std::map<std::string, std::string> metaForGroup(MetaGroup group, ObjectContext* moc = nullptr);
    // Stores `value` under `key` in `group`: in the row that fetch() gives, else in a new one.
    // With `save`, saves the row's context (conflicts settled, failures logged).
    // Returns the row; nullptr without a context, or when the look-up failed (logged;
    // nothing is inserted then, so a failed look-up never makes a second row).
    static std::shared_ptr<Meta> set(std::string_view value, MetaKey key, MetaGroup group, ObjectContext* moc = nullptr,
                                     bool save = false);
};

}  // namespace plimo
