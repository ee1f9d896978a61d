// Values that carry an optional dictionary of extra information (an error's
// underlying cause, a recovery result). Absent and empty are different states:
// removing the last key leaves an empty dictionary, not none.
#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>

namespace plimo {

using InfoDictionary = std::map<std::string, std::any>;

class InfoExtendable {
public:
    // A present value is stored under `key`, creating the dictionary when absent;
    // an absent value removes the key, and changes nothing while there is no dictionary.
    void setInfo(std::optional<std::any> value, const std::string& key) {
        if (!value) {
            if (info) {
                info->erase(key);
            }
            return;
        }
        if (!info) {
            info.emplace();
        }
        (*info)[key] = std::move(*value);
    }

    // The value under `key`, or none.
    [[nodiscard]] std::optional<std::any> getInfo(const std::string& key) const {
        if (!info) {
            return std::nullopt;
        }
        const auto found = info->find(key);
        if (found == info->end()) {
            return std::nullopt;
        }
        return found->second;
    }

    std::optional<InfoDictionary> info;
};

}  // namespace plimo
