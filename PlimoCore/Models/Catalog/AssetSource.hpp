// Something the cloud service can turn into an asset by itself, such as a font face
// chosen in the font panel: where the content comes from, as the service names it,
// and the meta entries of the asset to be made. Asset creation sends a list of
// these and gets back the items the service made.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace plimo {

class AssetSource {
public:
    virtual ~AssetSource() = default;

    // The origin of the content as the service names it ("file", a catalogue's name).
    [[nodiscard]] virtual std::string source() const = 0;
    // Meta entries of the new asset, by the raw names of AssetMeta::Key.
    [[nodiscard]] virtual nlohmann::json::object_t meta() const = 0;

protected:
    AssetSource() = default;
    AssetSource(const AssetSource&) = default;
    AssetSource& operator=(const AssetSource&) = default;
};

}  // namespace plimo
