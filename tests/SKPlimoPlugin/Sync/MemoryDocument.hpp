// A document held in memory, with the host's plug-in command writing into its
// values and counting the writes, for the sessions' and storage's tests.
#pragma once

#include <cstdio>
#include <map>
#include <memory>

#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp::test {

// The sync id "00000000-0000-0000-0000-<n in 12 digits>".
inline std::string syncIDNumber(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return text;
}

class MemoryDocument : public sk::Document, public sk::DocumentData, public sk::PluginCommand {
public:
    nlohmann::ordered_json values = nlohmann::ordered_json::object();  // userInfo of the plug-in
    std::map<std::string, nlohmann::ordered_json> metadata;
    int writes = 0;

    std::string name() const override { return "Memory"; }
    sk::DocumentData& documentData() override { return *this; }
    QMainWindow* documentWindow() override { return nullptr; }
    std::vector<sk::DocumentObject> layers() const override { return {}; }
    std::vector<std::string> selection() const override { return {}; }
    void removeSelection() override {}

    std::string objectID() const override { return "DOC"; }
    nlohmann::ordered_json userInfo(const std::string&) const override { return values; }
    nlohmann::ordered_json metadataForKey(const std::string& key) const override {
        const auto found = metadata.find(key);
        return found == metadata.end() ? nlohmann::ordered_json(nullptr) : found->second;
    }

    void setValue(const nlohmann::ordered_json& value, const std::string& key, sk::Document&,
                  const std::string&) override {
        ++writes;
        if (value.is_null()) {
            values.erase(key);
        } else {
            values[key] = value;
        }
    }

    std::shared_ptr<SKPStorage> storage() { return std::make_shared<SKPStorage>(*this, *this, 1); }
};

}  // namespace skp::test
