/*
 * Fetches the service's font families and hands their faces on from memory. A families() call
 * builds the signed request, sends it, turns the JSON answer into values on the transport's queue
 * and only then moves to the main thread for the completion. variants() needs a family from such
 * an answer, because it just returns the faces stored there.
 */
#include "PlimoCore/Models/Catalog/WebFontProvider.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Requests/Request.hpp"

namespace plimo {

namespace {

// Entries that are no object, or lack a text, are skipped.
std::vector<FontVariant> readVariants(const JSON::Array& entries) {
    std::vector<FontVariant> variants;
    for (const nlohmann::json& entry : entries) {
        const std::string* name = JSON::field(entry, "display_name").stringPayload();
        const std::string* fontName = JSON::field(entry, "font_name").stringPayload();
        // The pointers refer to texts inside `entry`, so both are tested before the copy into the
        // variant. Of three entries, one with a number as "font_name", two variants remain.
        if (name != nullptr && fontName != nullptr) {
            variants.push_back({*name, *fontName});
        }
    }
    return variants;
}

}  // namespace

void WebFontProvider::families(const std::string& query, FamiliesCompletion completion) {
    std::optional<HttpRequest> request =
        Request::signedURLRequest(nullptr, HTTPMethod::GET, kRoute, nlohmann::json{{"query", query}});
    if (!request) {
        // The refusal also goes through runMain, so callers get both outcomes on the same thread.
        runMain([completion = std::move(completion)] {
            completion(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"));
        });
        return;
    }
    // The answer arrives on the transport's queue; the panel lives on the main thread.
    auto shared = std::make_shared<FamiliesCompletion>(std::move(completion));
    Request::send(std::move(*request), [shared](Result<nlohmann::json> answer) {
        using Families = Result<std::vector<FontFamily>>;
        // An answer without a "fonts" list still counts as success, with zero families.
        Families result = answer.ok() ? Families(readFamilies(*answer.value())) : Families(*answer.error());
        // `mutable` lets the stored result be moved out instead of staying const.
        runMain([shared, result = std::move(result)]() mutable { (*shared)(std::move(result)); });
    });
}

void WebFontProvider::variants(const FontFamily& family, VariantsCompletion completion) { completion(family.variants); }

std::vector<FontFamily> WebFontProvider::readFamilies(const nlohmann::json& result) {
    std::vector<FontFamily> families;
    const JSON::Array* entries = JSON::field(result, "fonts").arrayPayload();
    if (entries == nullptr) {
        return families;
    }
    for (const nlohmann::json& entry : *entries) {
        const JSON::Array* variants = JSON::field(entry, "variants").arrayPayload();
        const std::string* name = JSON::field(entry, "family").stringPayload();
        const std::string* source = JSON::field(entry, "source").stringPayload();
        // Only absence or a wrong type drops a family: an empty "variants" list keeps it, with no
        // faces.
        if (name == nullptr || source == nullptr || variants == nullptr) {
            continue;
        }
        families.push_back({*name, *source, readVariants(*variants)});
    }
    return families;
}

}  // namespace plimo
