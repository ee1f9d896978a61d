// A one-to-one pairing of sync ids ("indexes") and document object ids
// ("objects"), kept in both directions. Invariant: `byObject` is the exact inverse
// of `byIndex`. Intentionally copyable; main thread, like the storage that holds it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace skp {

class IndexedSet {
public:
    IndexedSet() = default;
    // From the stored map sync id -> document id; entries that are not text are left out.
    static IndexedSet withDictionary(const nlohmann::ordered_json& stored);

    // Pairs `index` with `object`, dropping the earlier pairings of both.
    void insertObject(const std::string& object, const std::string& index);
    // Removes `index` and its object; false when it was not paired.
    bool removeIndex(const std::string& index);

    std::optional<std::string> objectForIndex(const std::string& index) const;
    std::optional<std::string> indexForObject(const std::string& object) const;
    const std::map<std::string, std::string>& byIndex() const { return byIndex_; }
    // The stored form: sync id -> document id.
    nlohmann::ordered_json dictionary() const;

private:
    std::map<std::string, std::string> byIndex_;
    std::map<std::string, std::string> byObject_;
};

}  // namespace skp
