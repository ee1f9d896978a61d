/*
 * Asks the service for search suggestions or matching items, in a space or in one version of a
 * kit. Suggestions are read from the answer and passed straight to the main thread. Item answers
 * take a longer path: they are written into the session's background context, saved, and looked up
 * again by object id in the main context. An item search stays bound to the session that sent it,
 * which is tested again at each change of context, and a shared PendingCompletion settles which
 * path answers.
 */
#include "PlimoCore/Models/Catalog/Search.hpp"

#include <memory>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/ObjectID.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Requests/PendingCompletion.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

using nlohmann::json;

SyncError loggedOut() { return {SyncError::Code::unauthorized, "You must be logged in to do this"}; }

std::string spaceRoute(const std::string& spaceID) { return "/v4/spaces/" + pathSegment(spaceID) + "/search"; }
std::string kitRoute(const std::string& kitID) { return "/v4/kits/" + pathSegment(kitID) + "/search"; }

// The session a search started in may still receive its answer.
bool stillServes(const std::shared_ptr<Session>& session) { return session->valid() && Session::current() == session; }

// The signed request of the current session for `route`; none without a session or token.
std::optional<HttpRequest> searchRequest(const std::shared_ptr<Session>& session, const std::string& route,
                                         const json& params) {
    return session ? Request::signedURLRequest(session, HTTPMethod::GET, route, params) : std::nullopt;
}

// The token objects of `list`; those lacking a text "token", "display" or "type" are left out.
std::vector<Search::Token> tokens(const json& result, std::string_view key) {
    std::vector<Search::Token> found;
    // A missing list, or a value that is no array, gives no tokens rather than an error.
    const JSON::Array* list = JSON::field(result, key).arrayPayload();
    if (list == nullptr) {
        return found;
    }
    for (const json& object : *list) {
        const JSON entry(object);
        const std::string* token = entry["token"].stringPayload();
        const std::string* display = entry["display"].stringPayload();
        const std::string* type = entry["type"].stringPayload();
        if (token == nullptr || display == nullptr || type == nullptr) {
            continue;
        }
        // Unlike the three texts above, "key" may be missing; the token is then kept without a
        // name.
        const std::string* name = entry["key"].stringPayload();
        found.push_back({*token, *display, *type, name != nullptr ? std::optional<std::string>(*name) : std::nullopt});
    }
    return found;
}

// Shared by the space and kit forms, which differ in the route and in `extra`. Nothing is stored,
// and both results and errors reach the completion through runMain. A blank query is sent like any
// other, whereas sendItemSearch() answers it at once.
void sendSuggestions(const std::string& query, const std::string& route, const json& extra,
                     Search::SuggestionsCompletion completion) {
    json params = {{"suggestions", true}, {"query", query}};
    // Merged last, so a key in `extra` would replace one of the same name set above.
    params.update(extra);
    const auto fail = [completion](const SyncError& error) {
        log::error(error);
        runMain([completion, error] { completion(error); });
    };
    std::optional<HttpRequest> request = searchRequest(Session::current(), route, params);
    if (!request) {
        // No request could be made, for lack of a session or a token; the caller still gets an
        // answer.
        fail(loggedOut());
        return;
    }
    Request::send(std::move(*request), [completion, fail](Result<json> answer) {
        if (const SyncError* error = answer.error()) {
            fail(*error);
            return;
        }
        Search::Suggestions found{tokens(*answer.value(), "terms"), tokens(*answer.value(), "filters")};
        runMain([completion, found = std::move(found)] { completion(std::move(found)); });
    });
}

// "total" as the service may send it: a number cut to an integer, a text with
// decimal digits (trimmed), a Boolean as 1 or 0; 0 for anything else.
std::int64_t totalOf(const json& entry) {
    const JSON total = JSON::field(entry, "total");
    if (const std::string* text = total.stringPayload()) {
        return parseInteger(trimmingWhitespaceAndNewlines(*text)).value_or(0);
    }
    return total.intValue();
}

// What one kind of item search differs in.
template <typename Container>
struct ItemSearch {
    const char* listKey;       // "kits" or "sections"
    const char* containerKey;  // "kit" or "section"
    const char* function;      // named in log lines
    bool searchErrorForm;      // failures logged as "Search error: …"
};

// One group as applied in the background context, by object id.
struct AppliedGroup {
    // Ids rather than objects, because the objects applied belong to the background context and
    // the main context has to find its own.
    ObjectID container;
    std::vector<ObjectID> items;
    std::int64_t count = 0;
};

template <typename Container>
std::shared_ptr<Container> applyContainer(const json& object, ObjectContext& context) {
    return Container::insertOrUpdate(object, &context, false);
}

// The groups of `result` written into `context`; none when the answer has no list
// of entry objects. Malformed entries and refused items are left out.
template <typename Container>
std::optional<std::vector<AppliedGroup>> applyAnswer(const json& result, const ItemSearch<Container>& kind,
                                                     ObjectContext& context) {
    // find() gives end() for JSON that is not an object, so an array or null as the whole answer
    // also ends up as none.
    const auto list = result.find(kind.listKey);
    if (result.empty() || list == result.end() || !list->is_array()) {
        return std::nullopt;
    }
    std::vector<AppliedGroup> groups;
    for (const json& entry : *list) {
        // An entry that is no object voids the whole answer, while an object lacking a proper
        // container or item list is merely skipped below.
        if (!entry.is_object()) {
            return std::nullopt;
        }
        const auto container = entry.find(kind.containerKey);
        const auto items = entry.find("items");
        if (container == entry.end() || !container->is_object() || items == entry.end() || !items->is_array()) {
            continue;
        }
        // The container is applied before its items, and when it is refused the items are not
        // applied either.
        const std::shared_ptr<Container> applied = applyContainer<Container>(*container, context);
        if (!applied) {
            continue;
        }
        // The count is the service's total, not the length of `items`. With a total of 40, 20
        // items sent and 2 of them refused, the group holds 18 ids and still counts 40.
        AppliedGroup group{applied->objectID(), {}, totalOf(entry)};
        for (const json& object : *items) {
            if (!object.is_object()) {
                continue;
            }
            if (const std::shared_ptr<Item> item = Item::insertOrUpdate(object, &context, false)) {
                group.items.push_back(item->objectID());
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// The groups found again in the main context; a group with any object missing is
// logged and left out.
template <typename Container>
std::vector<SearchResultContainer<Container>> handOver(const std::vector<AppliedGroup>& groups, ObjectContext& context,
                                                       const char* function) {
    std::vector<SearchResultContainer<Container>> found;
    for (const AppliedGroup& group : groups) {
        try {
            // Built aside and added after the last lookup, so an exception part-way leaves no
            // incomplete group in the list, and the groups after it are still tried.
            SearchResultContainer<Container> result;
            result.container = std::dynamic_pointer_cast<Container>(context.existingObject(group.container));
            for (const ObjectID& id : group.items) {
                result.results.push_back(std::dynamic_pointer_cast<Item>(context.existingObject(id)));
            }
            result.count = group.count;
            found.push_back(std::move(result));
        } catch (const std::exception& error) {
            log::error(std::string("Error retrieving search result on main thread ") + error.what() + " in " +
                       function);
        }
    }
    return found;
}

// Runs one item search from request to completion. The answer is applied in the background
// context, and the ids found there are carried to the main context. `kind` supplies the JSON keys
// and the manner of logging, and the container type decides whether groups are kits or sections.
template <typename Container>
void sendItemSearch(const std::string& query, const std::string& route, json params, const ItemSearch<Container>& kind,
                    std::function<void(Result<std::vector<SearchResultContainer<Container>>>)> completion) {
    using Groups = std::vector<SearchResultContainer<Container>>;
    // Answers before returning, on the caller's own thread, with an empty list; no request is sent
    // and no metric recorded.
    if (isBlank(query)) {
        completion(Groups{});
        return;
    }
    Metrics::track("Search", {{"context", "space"}});
    // Bound from here on to the session that sends it, whatever becomes current later.
    const std::shared_ptr<Session> session = Session::current();
    const auto fail = [completion, kind](const SyncError& error) {
        if (kind.searchErrorForm) {
            log::error("Search error: " + error.logDescription());
        } else {
            log::error(error);
        }
        runMain([completion, error] { completion(error); });
    };
    std::optional<HttpRequest> request = searchRequest(session, route, params);
    // `pending` does not exist yet at this point, so the failure is reported directly.
    if (!request) {
        fail(loggedOut());
        return;
    }
    // Answers unauthorized if a context the answer must pass through goes away with it.
    const auto pending =
        std::make_shared<PendingCompletion>([completion](const SyncError& error) { completion(error); }, loggedOut());
    // The callbacks below share `pending`, and a path must take() it before it calls the
    // completion. A path that simply returns lets go of its copy, and the last one to go answers
    // unauthorized.
    Request::send(std::move(*request), [session, kind, completion, fail, pending](Result<json> answer) {
        if (const SyncError* error = answer.error()) {
            if (pending->take()) {
                fail(*error);
            }
            return;
        }
        const std::shared_ptr<ObjectContext> background = stillServes(session) ? session->backgroundMOC() : nullptr;
        if (!background) {
            return;  // nothing is written for a session that has ended; pending answers
        }
        background->perform([session, kind, completion, pending, result = std::move(*answer.value())] {
            // Tested again because the session may have ended, or another become current, while
            // this block waited in the queue.
            if (!stillServes(session)) {
                return;
            }
            std::optional<std::vector<AppliedGroup>> groups;
            // An exception while applying is logged here and then handled like a malformed answer,
            // as a server error, so it does not leave the context's block.
            try {
                groups = applyAnswer<Container>(result, kind, *session->backgroundMOC());
            } catch (const std::exception& error) {
                log::error(std::string("Applying a search answer failed: ") + error.what());
                groups = std::nullopt;
            }
            if (!groups) {
                if (pending->take()) {
                    runMain([completion] { completion(SyncError(SyncError::Code::serverError, "An error occured")); });
                }
                return;
            }
            // Saved before the main context is asked for the ids, so that newly inserted objects
            // can be found there.
            if (session->valid()) {
                session->saveBackgroundMOC();
            }
            // The completion runs inside the main context's own block, where the objects handed
            // over may be used.
            session->mainMOC()->perform([session, kind, completion, pending, groups = std::move(*groups)] {
                // The order matters: take() comes second, so with an ended session `pending` stays
                // untaken and still answers unauthorized. Taken first, it would leave the caller
                // without any answer.
                if (!stillServes(session) || !pending->take()) {
                    return;
                }
                completion(handOver<Container>(groups, *session->mainMOC(), kind.function));
            });
        });
    });
}

// The two kinds of search. A space search groups its items by kit and logs plain errors; a kit
// search groups them by section and logs failures in the "Search error" form.
constexpr ItemSearch<KitVersion> kSpaceSearch{"kits", "kit", "items(matching:inSpace:completion:)", false};
constexpr ItemSearch<Section> kKitSearch{"sections", "section", "items(matching:inKit:version:completion:)", true};

}  // namespace

void Search::suggestions(const std::string& query, const Scope& scope, SuggestionsCompletion completion) {
    suggestionsInSpace(query, scope.id(), std::move(completion));
}

void Search::suggestionsInSpace(const std::string& query, const std::string& spaceID,
                                SuggestionsCompletion completion) {
    sendSuggestions(query, spaceRoute(spaceID), json::object(), std::move(completion));
}

void Search::suggestions(const std::string& query, const KitVersion& version, SuggestionsCompletion completion) {
    suggestionsInKit(query, version.kitID(), version.versionNumber(), std::move(completion));
}

// The kit route does not name a version, so it is sent as the parameter "v".
void Search::suggestionsInKit(const std::string& query, const std::string& kitID, std::int64_t version,
                              SuggestionsCompletion completion) {
    sendSuggestions(query, kitRoute(kitID), {{"v", version}}, std::move(completion));
}

void Search::items(const std::string& query, const Scope& scope, SpaceItemsCompletion completion) {
    itemsInSpace(query, scope.id(), std::move(completion));
}

// The query is used twice: here as a request parameter, and in sendItemSearch() for the blank
// test.
void Search::itemsInSpace(const std::string& query, const std::string& spaceID, SpaceItemsCompletion completion) {
    sendItemSearch(query, spaceRoute(spaceID), {{"query", query}}, kSpaceSearch, std::move(completion));
}

void Search::items(const std::string& query, const KitVersion& version, KitItemsCompletion completion) {
    itemsInKit(query, version.kitID(), version.versionNumber(), std::move(completion));
}

// The version goes along as "v", as it does for kit suggestions, so both searches ask about the
// same version of the kit.
void Search::itemsInKit(const std::string& query, const std::string& kitID, std::int64_t version,
                        KitItemsCompletion completion) {
    sendItemSearch(query, kitRoute(kitID), {{"query", query}, {"v", version}}, kKitSearch, std::move(completion));
}

}  // namespace plimo
