// CloudSyncData's search of a space or a kit version.
#include <set>
#include <vector>

#include "tests/support/cloud/CloudSyncData.hpp"
#include "tests/support/cloud/CloudText.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;

// Text of blanks alone gives an empty string, which the searches treat as no query at all.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A missing key or a value that is not text reads as empty, so odd catalogue entries cannot throw
// here.
std::string searchTextOf(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool isLive(const json& object) { return object.value("status", "") != "deleted"; }

// Collects suggestions from the asset names and types met, each once, in order.
class Suggestions {
public:
    // The prefix must come trimmed and in lower case, since add() compares it with folded words.
    explicit Suggestions(std::string prefix) : prefix_(std::move(prefix)) {}

    void consider(const json& asset) {
        // An empty prefix would fit each word there is; without a query nothing is suggested.
        if (prefix_.empty()) {
            return;
        }
        std::string name = searchTextOf(asset, "name");
        // Splits the name at blanks; min() turns "not found" into the end of the text. With the
        // prefix "sa", "Open Sans" offers "Open", which add() drops, and then "Sans", which it
        // keeps. Two blanks in a row give an empty word, dropped as well.
        for (std::size_t start = 0; start < name.size();) {
            const std::size_t end = std::min(name.find(' ', start), name.size());
            add(terms_, name.substr(start, end - start), "term", std::nullopt);
            start = end + 1;
        }
        const std::string type = searchTextOf(asset, "type");
        add(filters_, type, "filter", "type");
    }

    json answer() const { return {{"terms", terms_}, {"filters", filters_}}; }

private:
    void add(json& list, const std::string& word, const char* kind, const std::optional<std::string>& key) {
        const std::string folded = lowerASCII(word);
        // The insert comes last, so a word is marked as seen just when it is listed. The kind is
        // part of the mark: "font" may appear once as a term and once as a filter.
        if (word.empty() || !folded.starts_with(prefix_) || !seen_.insert(std::string(kind) + ":" + folded).second) {
            return;
        }
        // The token is folded while the display keeps the first spelling met: the type "Font"
        // gives the token "type:font" shown as "Font", and the term "Sans" gives "sans".
        json token = {{"token", key ? *key + ":" + folded : folded}, {"display", word}, {"type", kind}};
        if (key) {
            token["key"] = *key;
        }
        list.push_back(std::move(token));
    }

    std::string prefix_;
    std::set<std::string> seen_;
    json terms_ = json::array();
    json filters_ = json::array();
};

// Whether `item` (with its nested asset) matches the folded, trimmed `needle`.
bool matchesSearch(const json& item, const std::string& needle) {
    // find() would report an empty needle in any text, so an empty query has to be refused here.
    if (needle.empty()) {
        return false;
    }
    const json asset = item.value("asset", json::object());
    const json data = item.value("data", json::object());
    for (const std::string& text :
         {searchTextOf(asset, "name"), searchTextOf(asset, "keywords"), searchTextOf(data, "content")}) {
        if (lowerASCII(text).find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Adds to `groups` the entry {key: container, "items", "total"} of the items that
// match `needle`, when there are any, offering every item to `suggested`.
void addGroup(json& groups, const char* key, const json& container, const std::vector<json>& items,
              const std::string& needle, int limit, Suggestions& suggested) {
    json matching = json::array();
    std::int64_t total = 0;
    for (const json& body : items) {
        // Offered before the match is tested, since suggestions look at word beginnings and asset
        // types, not at the search result.
        suggested.consider(body.value("asset", json::object()));
        if (matchesSearch(body, needle)) {
            ++total;
            // The limit cuts the list but not the count: five matches with a limit of 2 give two
            // items and a total of 5.
            if (static_cast<int>(matching.size()) < limit) {
                matching.push_back(body);
            }
        }
    }
    if (total > 0) {
        groups.push_back({{key, container}, {"items", std::move(matching)}, {"total", total}});
    }
}

}  // namespace

void CloudSyncData::setSearchGroupLimit(int limit) {
    const std::lock_guard lock(mutex_);
    // At least 1, so a group with matches is not sent with an empty list.
    searchGroupLimit_ = std::max(1, limit);
}

Outcome CloudSyncData::searchSpace(const std::string& spaceID, std::int64_t userID, const std::string& query,
                                   bool suggestions) const {
    const std::lock_guard lock(mutex_);
    const auto space = spaces_.find(spaceID);
    if (space == spaces_.end() || !memberOf(space->second, userID)) {
        return Outcome::failure(403, "You have no access to this space");
    }
    // Folded and trimmed once here, as both matchesSearch() and Suggestions expect it.
    const std::string needle = lowerASCII(trimmed(query));
    Suggestions suggested(needle);
    json groups = json::array();
    for (const auto& [kitID, kit] : kits_) {
        if (kit.spaceID != spaceID || !canSee(kit, userID)) {
            continue;
        }
        // One group per kit, so a kit shows once however many versions it has.
        const VersionKey shown{kitID, shownVersion(kit, userID)};
        const auto version = versions_.find(shown);
        const auto content = content_.find(shown);
        // A kit whose shown version is missing, deleted or without content is left out without an
        // error.
        if (version == versions_.end() || !isLive(version->second.body) || content == content_.end()) {
            continue;
        }
        std::vector<json> items;
        for (const auto& [uuid, item] : content->second.items) {
            // The status is read from the JSON that would be sent, and that same object is then
            // moved into the list.
            if (json body = itemJSON(item); isLive(body)) {
                items.push_back(std::move(body));
            }
        }
        addGroup(groups, "kit", version->second.body, items, needle, searchGroupLimit_, suggested);
    }
    // Suggestions replace the groups in the answer; the search above still ran, because addGroup()
    // is what feeds them.
    if (suggestions) {
        return {suggested.answer(), std::nullopt};
    }
    return {{{"kits", std::move(groups)}}, std::nullopt};
}

Outcome CloudSyncData::searchKit(const std::string& kitID, std::int64_t version, std::int64_t userID,
                                 const std::string& query, bool suggestions) const {
    const std::lock_guard lock(mutex_);
    const auto kit = kits_.find(kitID);
    const auto content = content_.find({kitID, version});
    // The asked version needs content of its own; an unknown version fails with the same error as
    // an unknown kit.
    if (kit == kits_.end() || !canSee(kit->second, userID) || content == content_.end()) {
        return Outcome::failure(1100, "The kit was not found");
    }
    const std::string needle = lowerASCII(trimmed(query));
    Suggestions suggested(needle);
    json groups = json::array();
    for (const auto& [sectionID, section] : content->second.sections) {
        if (!isLive(section.body)) {
            continue;
        }
        std::vector<json> items;
        for (const auto& [uuid, item] : content->second.items) {
            // Goes through all items once per section, so an item whose section is deleted or
            // unknown turns up in no group.
            if (json body = itemJSON(item); isLive(body) && body.value("section_uuid", "") == sectionID) {
                items.push_back(std::move(body));
            }
        }
        addGroup(groups, "section", section.body, items, needle, searchGroupLimit_, suggested);
    }
    if (suggestions) {
        return {suggested.answer(), std::nullopt};
    }
    return {{{"sections", std::move(groups)}}, std::nullopt};
}

}  // namespace plimo::test
