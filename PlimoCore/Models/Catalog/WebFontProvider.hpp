// The web font catalogue that the cloud service lists (its route
// "/v4/resources/fonts/google-fonts"): families with their faces, matched to the
// query by the service. Nothing is kept between calls.
//
// families() may be called on any thread and returns at once; its completion
// always runs on the main thread. variants() completes on the calling thread.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/Catalog/FontProvider.hpp"

namespace plimo {

class WebFontProvider : public FontProvider {
public:
    static constexpr const char* kRoute = "/v4/resources/fonts/google-fonts";

    WebFontProvider() = default;

    // Sends the signed GET with {"query": query} exactly as typed, signed with the
    // current session's token. Without a token: unauthorized "You must be logged in
    // to do this" and nothing is sent. A failed request gives the request layer's
    // error unchanged; an answer, the families readFamilies() finds in it.
    void families(const std::string& query, FamiliesCompletion completion) override;
    // Success with the faces delivered with `family`; no request.
    void variants(const FontFamily& family, VariantsCompletion completion) override;

    // The families of the service's answer `result`, in its order: each entry of
    // the list "fonts" with a text "family", a text "source" and a list "variants"
    // (others are skipped), with those variants that hold a text "display_name" and
    // a text "font_name" (others are skipped, the family stays). None when "fonts"
    // is missing or no list.
    static std::vector<FontFamily> readFamilies(const nlohmann::json& result);
};

}  // namespace plimo
