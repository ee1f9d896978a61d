/*
 * Walks the scopes and their active kits, nesting each kit list in its space's JSON object before
 * wrapping them all in one success answer.
 */
#include "PlimoCore/LocalAPI/FetchSpaces.hpp"

#include "PlimoCore/LocalAPI/APIJSON.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"

namespace plimo {

APIResponse FetchSpaces::process(const APIRequest&, ObjectContext&) {
    // Scope::all() reads the calling thread's context, which is `moc` here.
    nlohmann::json spaces = nlohmann::json::array();
    for (const auto& space : Scope::all()) {
        nlohmann::json object = apiJSON(*space);
        // Starts as an array, so a space without active kits answers [] and not null.
        nlohmann::json kits = nlohmann::json::array();
        for (const auto& kit : space->activeKits()) {
            kits.push_back(apiJSON(*kit));
        }
        object["kits"] = std::move(kits);
        spaces.push_back(std::move(object));
    }
    return APIResponse::success({{"spaces", std::move(spaces)}});
}

}  // namespace plimo
