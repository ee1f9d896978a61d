/*
 * Gives migration policies their common lookups, value readers and text tools. The lookups take
 * the list of objects the manager has paired under a mapping name and reduce it to its first entry
 * or null. For permissions the text tools form a chain: splitText cuts the text, a word table
 * converts the pieces, and joinedText puts them together again, while applyKitPermissions decides
 * which text a kit ends up with. No function here keeps state between calls.
 */
#include "PlimoCore/Models/Migrations/MigrationPolicySupport.hpp"

#include <chrono>
#include <set>
#include <system_error>

#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Migrations/V14_Operations.hpp"

namespace plimo {

void failMigration() { throw std::system_error(make_error_code(ConfigError::migrationFailed)); }

GraphObject* firstDestination(MigrationManager& manager, std::string_view mappingName, GraphObject& source) {
    const std::vector<GraphObject*> made = manager.destinationInstances(mappingName, {&source});
    return made.empty() ? nullptr : made.front();
}

GraphObject* firstSource(MigrationManager& manager, std::string_view mappingName, GraphObject& destination) {
    const std::vector<GraphObject*> sources = manager.sourceInstances(mappingName, {&destination});
    return sources.empty() ? nullptr : sources.front();
}

void resetSyncError900(GraphObject& object) {
    const Value& error = object.value("syncError");
    if (error.isNumber() && error.toDouble() == 900) {
        object.set("syncError", 0);
    }
}

const std::string* textValue(const GraphObject& object, std::string_view key) { return object.value(key).text(); }

std::string idText(const GraphObject& object) {
    const Value& id = object.value("id");
    if (id.isNull()) {
        return "nil";
    }
    const std::string* text = id.text();
    return text != nullptr ? *text : id.description();
}

const std::string* userIDOf(const MigrationManager& manager) { return manager.userInfoValue<std::string>("userID"); }

bool isColorAssetWithoutColors(const GraphObject& source, const std::string& type) {
    if (type == "COLOR" && source.objects("colors").empty()) {
        log::warning("Not migrating color asset becuase it has no colors");
        return true;
    }
    return false;
}

std::string convertedKitWords(std::string_view permissions,
                              const std::map<std::string, std::string, std::less<>>& words) {
    // The set both sorts and removes repeats. With a table that turns "create_collection" into
    // "create_group", the text "view,create_collection,view" becomes
    // "change_own_status,create_group,view". Pieces are looked up untrimmed, so " view" with a
    // leading blank finds nothing and drops out.
    std::set<std::string> converted;
    for (const std::string& piece : splitText(permissions, ',')) {
        const auto found = words.find(piece);
        if (found != words.end()) {
            converted.insert(found->second);
        }
    }
    converted.insert("change_own_status");
    return joinedText(std::vector<std::string>(converted.begin(), converted.end()), ",");
}

void applyKitPermissions(GraphObject& kit, const std::function<std::string(std::string_view)>& convert) {
    const std::string* permissions = textValue(kit, "permissions");
    const std::string* role = textValue(kit, "role");
    // A text of blanks alone counts as missing, so it falls through to the role. The role's
    // defaults and the last fallback are written as they stand, without passing through `convert`.
    if (permissions != nullptr && !trimmedText(*permissions).empty()) {
        kit.set("permissions", convert(trimmedText(*permissions)));
    } else if (const std::string* defaults = role == nullptr ? nullptr : kitRoleDefaultPermissions(*role)) {
        kit.set("permissions", *defaults);
    } else {
        kit.set("permissions", "view,change_own_status");
    }
}

// The clock's reading is cut to whole microseconds, whatever finer resolution the system clock
// has.
Value now() { return Value(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now())); }

std::string trimmedText(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return "";
    }
    // For "  a b " the first non-blank is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters
    // remain: "a b".
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::vector<std::string> splitText(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        // The piece after the last separator is added before the loop ends, so "a," gives "a" and
        // "", and "a,,b" gives three pieces with an empty one in the middle.
        const std::size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

std::string joinedText(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        text += (i == 0 ? "" : std::string(separator)) + pieces[i];
    }
    return text;
}

}  // namespace plimo
