// A folder of its own and a configuration with chosen features for import tests,
// with the earlier configuration back when the test ends; helpers that make import
// items and tell which InternalError refused one.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/ImportItem.hpp"

#include "tests/support/TempDir.hpp"

namespace plimo::test {

class ImportFixture : public testing::Test {
protected:
    explicit ImportFixture(std::vector<Config::Feature> features = {Config::Feature::fonts})
        : previous_(Config::currentIfInstalled()) {
        install(std::move(features));
    }
    ~ImportFixture() override {
        if (previous_) {
            Config::setup(*previous_);
        }
    }

    void install(std::vector<Config::Feature> features) {
        Config::setup(Config(Config::Service::local(),
                             {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                             "import-" + folder.path().filename().string(), std::move(features)));
    }

    // The item of `source`, or the InternalError that refused it.
    struct Outcome {
        std::shared_ptr<ImportItem> item;
        std::optional<InternalError> error;
    };
    static Outcome make(const ImportSource::Source& source) {
        try {
            return {ImportItem::make(source), std::nullopt};
        } catch (const std::system_error& error) {
            if (error.code().category() == internalErrorCategory()) {
                return {nullptr, static_cast<InternalError>(error.code().value())};
            }
            ADD_FAILURE() << "unexpected error " << error.what();
        }
        return {};
    }

    std::filesystem::path file(const std::string& name, const std::string& contents) const {
        writeFile(folder / name, contents);
        return folder / name;
    }

    TempDir folder;

private:
    std::shared_ptr<const Config> previous_;
};

inline std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace plimo::test
