#include "PlimoCore/Models/Catalog/WebFontProvider.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Requests/Request.hpp"

namespace plimo {

namespace {

const std::string* textOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : found->get_ptr<const std::string*>();
}

const nlohmann::json::array_t* listOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : found->get_ptr<const nlohmann::json::array_t*>();
}

std::vector<FontVariant> readVariants(const nlohmann::json::array_t& entries) {
    std::vector<FontVariant> variants;
    for (const nlohmann::json& entry : entries) {
        if (!entry.is_object()) {
            continue;
        }
        const std::string* name = textOf(entry, "display_name");
        const std::string* fontName = textOf(entry, "font_name");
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
        runMain([completion = std::move(completion)] {
            completion(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"));
        });
        return;
    }
    // The answer arrives on the transport's queue; the panel lives on the main thread.
    auto shared = std::make_shared<FamiliesCompletion>(std::move(completion));
    Request::send(std::move(*request), [shared](Result<nlohmann::json> answer) {
        using Families = Result<std::vector<FontFamily>>;
        Families result = answer.ok() ? Families(readFamilies(*answer.value())) : Families(*answer.error());
        runMain([shared, result = std::move(result)]() mutable { (*shared)(std::move(result)); });
    });
}

void WebFontProvider::variants(const FontFamily& family, VariantsCompletion completion) { completion(family.variants); }

std::vector<FontFamily> WebFontProvider::readFamilies(const nlohmann::json& result) {
    std::vector<FontFamily> families;
    if (!result.is_object()) {
        return families;
    }
    const nlohmann::json::array_t* entries = listOf(result, "fonts");
    if (entries == nullptr) {
        return families;
    }
    for (const nlohmann::json& entry : *entries) {
        if (!entry.is_object()) {
            continue;
        }
        const std::string* name = textOf(entry, "family");
        const std::string* source = textOf(entry, "source");
        const nlohmann::json::array_t* variants = listOf(entry, "variants");
        if (name == nullptr || source == nullptr || variants == nullptr) {
            continue;
        }
        families.push_back({*name, *source, readVariants(*variants)});
    }
    return families;
}

}  // namespace plimo
