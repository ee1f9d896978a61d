/*
 * Registers the HTTP routes that change or search a single kit or space. Each handler takes the
 * ids from the address and the user from the recorded request, then leaves the work to the
 * catalogue. The changing routes pass changeKit() a small function that edits the kit's JSON, so
 * lookup and access checks stay in one place. The routes are signed, which is why they read the
 * user id without a check.
 */
#include "tests/support/cloud/CloudKitRoutes.hpp"

#include <optional>
#include <random>
#include <string>

namespace plimo::test {
namespace {

using nlohmann::json;

// Gives the first value of a repeated name, already decoded; the fallback stands for a missing
// name, not for one sent empty.
std::string queryValue(const CloudStandIn::RecordedRequest& recorded, const std::string& name,
                       const std::string& fallback = {}) {
    for (const auto& [key, value] : recorded.query) {
        if (key == name) {
            return value;
        }
    }
    return fallback;
}

bool asksSuggestions(const CloudStandIn::RecordedRequest& recorded) {
    const std::string flag = queryValue(recorded, "suggestions");
    return flag == "true" || flag == "1";
}

std::string newShareToken() {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string token;
    for (int i = 0; i < 24; ++i) {
        token += kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    }
    return token;
}

// Looks at the eight signature bytes alone, so a damaged image behind a good signature still
// passes.
bool isPNG(const std::string& body) { return body.starts_with("\x89PNG\r\n\x1a\n"); }

// The cover as the body sets it: an uploaded PNG, an asset, or the default again.
// None for a body that is none of these.
std::optional<json> coverFrom(const httplib::Request& request, const std::string& body,
                              const CloudStandIn::RecordedRequest& recorded, const std::string& kitID) {
    // The content type decides first: a body sent as image/png is judged as an image and never as
    // JSON.
    if (request.get_header_value("Content-Type") == "image/png") {
        return isPNG(body) ? std::optional<json>("https://media.plimo.local/covers/" + kitID + ".png") : std::nullopt;
    }
    if (!recorded.json || !recorded.json->is_object()) {
        return std::nullopt;
    }
    if (const auto asset = recorded.json->find("asset_uuid"); asset != recorded.json->end() && asset->is_string()) {
        return json("https://media.plimo.local/assets/" + asset->get<std::string>() + "/cover.png");
    }
    // An optional that holds JSON null, which means "back to the default"; an empty optional means
    // the body was unusable.
    if (recorded.json->value("reset", false)) {
        return json(nullptr);
    }
    return std::nullopt;
}

}  // namespace

void registerKitRoutes(httplib::Server& server, const CloudRouteMaker& route, CloudSyncData& data) {
    // Group 1 of the patterns is the space and group 2 the kit. A group cannot hold a slash, so
    // the address of a kit does not also match that of its share link or cover.
    const auto ids = [](const httplib::Request& request) {
        return std::pair<std::string, std::string>(request.matches[1].str(), request.matches[2].str());
    };

    server.Put("/v4/kits/([^/]+)/([^/]+)/images/cover",
               route(true, [&data, ids](const httplib::Request& request, const std::string& body,
                                        CloudStandIn::RecordedRequest& recorded) {
                   const auto [spaceID, kitID] = ids(request);
                   const std::optional<json> cover = coverFrom(request, body, recorded, kitID);
                   if (!cover) {
                       return Outcome::failure(1, "The cover needs a PNG image, an asset or a reset");
                   }
                   // The cover is captured by reference, which holds because changeKit() calls the
                   // function before it returns.
                   return data.changeKit(spaceID, kitID, *recorded.userID, [&cover](json& kit) {
                       // Edits a copy of "images" and puts it back, so the other images stay and a
                       // kit without any gets the object.
                       json images = kit.value("images", json::object());
                       if (cover->is_null()) {
                           images.erase("cover");
                       } else {
                           images["cover"] = *cover;
                       }
                       kit["images"] = std::move(images);
                       return true;
                   });
               }));

    server.Post("/v4/kits/([^/]+)/([^/]+)/share",
                route(true, [&data, ids](const httplib::Request& request, const std::string&,
                                         CloudStandIn::RecordedRequest& recorded) {
                    const auto [spaceID, kitID] = ids(request);
                    const std::string token = newShareToken();
                    Outcome outcome = data.changeKit(spaceID, kitID, *recorded.userID, [&token](json& kit) {
                        kit["token"] = token;
                        return true;
                    });
                    // On success the kit that changeKit() answered gives way to the token alone;
                    // an error goes out unchanged.
                    if (!outcome.error) {
                        outcome.result = {{"token", {{"token", token}}}};
                    }
                    return outcome;
                }));

    server.Delete("/v4/kits/([^/]+)/([^/]+)/share",
                  route(true, [&data, ids](const httplib::Request& request, const std::string&,
                                           CloudStandIn::RecordedRequest& recorded) {
                      const auto [spaceID, kitID] = ids(request);
                      // The token is set to null rather than erased, so the key stays in the kit's
                      // JSON.
                      Outcome outcome = data.changeKit(spaceID, kitID, *recorded.userID, [](json& kit) {
                          kit["token"] = nullptr;
                          return true;
                      });
                      if (!outcome.error) {
                          outcome.result = json::object();
                      }
                      return outcome;
                  }));

    // Removing a kit from a space: the kit's row there ends.
    server.Delete("/v4/kits/([^/]+)/([^/]+)",
                  route(true, [&data, ids](const httplib::Request& request, const std::string&,
                                           CloudStandIn::RecordedRequest& recorded) {
                      const auto [spaceID, kitID] = ids(request);
                      return data.changeKit(spaceID, kitID, *recorded.userID, [](json& kit) {
                          // The kit is marked, not erased, and returning true has changeKit()
                          // touch it like any other change.
                          kit["status"] = "deleted";
                          return true;
                      });
                  }));

    server.Get("/v4/spaces/([^/]+)/search", route(true, [&data](const httplib::Request& request, const std::string&,
                                                                CloudStandIn::RecordedRequest& recorded) {
                   return data.searchSpace(request.matches[1].str(), *recorded.userID, queryValue(recorded, "query"),
                                           asksSuggestions(recorded));
               }));

    server.Get("/v4/kits/([^/]+)/search", route(true, [&data](const httplib::Request& request, const std::string&,
                                                              CloudStandIn::RecordedRequest& recorded) {
                   // Without "v" the search is of version 0. Text that does not start with a
                   // number, or a number out of range, makes stoll throw and ends as an error
                   // answer.
                   const std::string version = queryValue(recorded, "v", "0");
                   std::int64_t number = 0;
                   try {
                       number = std::stoll(version);
                   } catch (const std::exception&) {
                       return Outcome::failure(1, "The version is no number");
                   }
                   return data.searchKit(request.matches[1].str(), number, *recorded.userID,
                                         queryValue(recorded, "query"), asksSuggestions(recorded));
               }));
}

}  // namespace plimo::test
