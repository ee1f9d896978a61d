// Where the font panel finds font families and their faces: the fonts installed
// for the user (InstalledFontProvider) or the web font catalogue that the cloud
// service lists (WebFontProvider). The panel talks to either through this.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Models/Catalog/FontFamily.hpp"

namespace plimo {

class FontProvider {
public:
    using FamiliesCompletion = std::function<void(Result<std::vector<FontFamily>>)>;
    using VariantsCompletion = std::function<void(Result<std::vector<FontVariant>>)>;

    virtual ~FontProvider() = default;
    FontProvider(const FontProvider&) = delete;
    FontProvider& operator=(const FontProvider&) = delete;

    // The families that match `query`, the text the user typed. The completion runs
    // exactly once, possibly after the call returns (each provider says where).
    virtual void families(const std::string& query, FamiliesCompletion completion) = 0;
    // The faces of `family`, a family this provider delivered. The completion runs
    // exactly once, before the call returns, on the calling thread.
    virtual void variants(const FontFamily& family, VariantsCompletion completion) = 0;

protected:
    FontProvider() = default;
};

}  // namespace plimo
