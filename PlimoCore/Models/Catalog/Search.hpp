// The service's search of a space or a kit version: suggestions for what the user
// has typed (terms and filters), and the items that match a query, grouped by kit
// version for a space and by section for a kit version.
//
// A search is bound to the session current when it starts: that session signs it,
// and its answer is written into that session's store through the ordinary catalog
// readers (with force off, so a local edit not yet pushed stays) on its background
// context, then handed over as objects of its main context. When that session is no
// longer current and valid by then, nothing is written and the completion gets
// unauthorized "You must be logged in to do this". Nothing is cached, paged or
// retried.
//
// Any thread may start a search; the forms that take an object read it on the
// calling thread, which must be its context's. Every completion runs exactly once,
// on the main thread, except that an item search whose query is blank completes at
// once on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Models/Catalog/SearchResultContainer.hpp"

namespace plimo {

class KitVersion;
class Scope;
class Section;

class Search {
public:
    // One suggestion.
    struct Token {
        std::string token;
        std::string display;
        std::string type;
        std::optional<std::string> key = std::nullopt;

        bool operator==(const Token&) const = default;
    };
    struct Suggestions {
        std::vector<Token> terms;
        std::vector<Token> filters;
    };

    using SuggestionsCompletion = std::function<void(Result<Suggestions>)>;
    using SpaceItemsCompletion = std::function<void(Result<std::vector<SearchResultContainer<KitVersion>>>)>;
    using KitItemsCompletion = std::function<void(Result<std::vector<SearchResultContainer<Section>>>)>;

    Search() = delete;

    // Suggestions for `query` (sent as it is, even empty). Lists the answer lacks
    // are empty; malformed token objects are left out.
    static void suggestions(const std::string& query, const Scope& scope, SuggestionsCompletion completion);
    static void suggestionsInSpace(const std::string& query, const std::string& spaceID,
                                   SuggestionsCompletion completion);
    static void suggestions(const std::string& query, const KitVersion& version, SuggestionsCompletion completion);
    static void suggestionsInKit(const std::string& query, const std::string& kitID, std::int64_t version,
                                 SuggestionsCompletion completion);

    // The items matching `query` (sent untrimmed), tracked as the metric "Search".
    // Malformed entries and items their readers refuse are left out; an answer
    // without its list of entries fails with serverError "An error occured".
    static void items(const std::string& query, const Scope& scope, SpaceItemsCompletion completion);
    static void itemsInSpace(const std::string& query, const std::string& spaceID, SpaceItemsCompletion completion);
    static void items(const std::string& query, const KitVersion& version, KitItemsCompletion completion);
    static void itemsInKit(const std::string& query, const std::string& kitID, std::int64_t version,
                           KitItemsCompletion completion);
};

}  // namespace plimo
