// Thin wrappers of the kit, version and section dictionaries that the local API
// answers: each keeps its dictionary and reads keys on demand. Intentionally
// copyable values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace skp {

class SKPVersion {
public:
    explicit SKPVersion(nlohmann::json data) : data_(std::move(data)) {}
    const nlohmann::json& data() const { return data_; }
    std::string kitID() const;
    std::int64_t version() const;
    std::string versionIdentifier() const;
    std::string syncStatus() const;

private:
    nlohmann::json data_;
};

class SKPKit {
public:
    // None without "kit_uuid".
    static std::optional<SKPKit> withData(const nlohmann::json& data);
    // A placeholder: {"kit_uuid": id, "space_id": "0", "use_version": 0}.
    static SKPKit withID(const std::string& kitID);
    // A placeholder from a document's cache; none unless "kit_uuid" and "space_id".
    static std::optional<SKPKit> withCachedData(const nlohmann::json& data);

    const nlohmann::json& data() const { return data_; }
    std::string kitID() const;
    // "space_id" as text: a number becomes its decimal text.
    std::string spaceID() const;
    std::int64_t useVersion() const;
    std::optional<std::int64_t> selectedVersion() const { return selectedVersion_; }
    void setSelectedVersion(std::optional<std::int64_t> version) { selectedVersion_ = version; }
    std::int64_t activeVersionNumber() const { return selectedVersion_.value_or(useVersion()); }
    std::string name() const;
    bool canEdit() const;
    bool isResource() const;
    bool isPointer() const { return isPointer_; }
    const std::vector<SKPVersion>& versions() const { return versions_; }

    const SKPVersion* versionWithNumber(std::optional<std::int64_t> number) const;
    // The selected version, else the "use_version" one; none when neither is listed.
    const SKPVersion* activeVersion() const;
    // Same space and kit ids, compared as text.
    bool isEqualToKit(const SKPKit& other) const;

private:
    SKPKit(nlohmann::json data, bool isPointer);
    nlohmann::json data_;
    bool isPointer_ = false;
    std::optional<std::int64_t> selectedVersion_;
    std::vector<SKPVersion> versions_;
};

class SKPSection {
public:
    // None without "uuid".
    static std::optional<SKPSection> withData(const nlohmann::json& data);
    const nlohmann::json& data() const { return data_; }
    std::string uuid() const;
    std::string kitID() const;
    std::int32_t versionNumber() const;
    std::string name() const;
    bool canEdit() const;
    std::int32_t displayOrder() const;

private:
    explicit SKPSection(nlohmann::json data) : data_(std::move(data)) {}
    nlohmann::json data_;
};

}  // namespace skp
