/*
 * Keeps two maps in step so that a lookup from either side is one map search. Loading goes through
 * the same insertion as later changes, and only the index-to-object map is written back out.
 */
#include "SKPlimoPlugin/Sync/IndexedSet.hpp"

namespace skp {

IndexedSet IndexedSet::withDictionary(const nlohmann::ordered_json& stored) {
    IndexedSet set;
    if (!stored.is_object()) {
        return set;
    }
    for (const auto& [index, object] : stored.items()) {
        if (object.is_string()) {
            // When two indexes name the same object the later entry wins: {"a": "X", "b": "X"}
            // loads as b with X alone.
            set.insertObject(object.get<std::string>(), index);
        }
    }
    return set;
}

void IndexedSet::insertObject(const std::string& object, const std::string& index) {
    // Either side may have been paired before: both earlier pairings go, so the
    // two maps stay each other's inverse.
    if (const auto oldIndex = byObject_.find(object); oldIndex != byObject_.end()) {
        // Erased first, because oldIndex->second lives in the node the next line frees. With 1-A
        // and 2-B held, pairing A with 2 drops 1 here and B below, leaving 2-A.
        byIndex_.erase(oldIndex->second);
        byObject_.erase(oldIndex);
    }
    if (const auto oldObject = byIndex_.find(index); oldObject != byIndex_.end()) {
        byObject_.erase(oldObject->second);
        byIndex_.erase(oldObject);
    }
    byIndex_[index] = object;
    byObject_[object] = index;
}

bool IndexedSet::removeIndex(const std::string& index) {
    const auto found = byIndex_.find(index);
    if (found == byIndex_.end()) {
        return false;
    }
    byObject_.erase(found->second);
    byIndex_.erase(found);
    return true;
}

std::optional<std::string> IndexedSet::objectForIndex(const std::string& index) const {
    const auto found = byIndex_.find(index);
    return found == byIndex_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<std::string> IndexedSet::indexForObject(const std::string& object) const {
    const auto found = byObject_.find(object);
    return found == byObject_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

nlohmann::ordered_json IndexedSet::dictionary() const {
    // Starting from an object makes an empty set come out as {} and not null; entries follow the
    // map's key order, not the order of loading.
    nlohmann::ordered_json stored = nlohmann::ordered_json::object();
    for (const auto& [index, object] : byIndex_) {
        stored[index] = object;
    }
    return stored;
}

}  // namespace skp
