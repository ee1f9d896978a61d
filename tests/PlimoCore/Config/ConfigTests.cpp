/*
 * Exercises the process-wide Config: the folders it derives, the settings that override its
 * built-in values, and the choices made from flavour and bundle. Config::setup() installs a
 * Config, and current(), has(), bundleID() and reporterAppSecret() then answer from it, so a test
 * that uses them installs its own first. Settings are shared by the whole process as well, which
 * is why the fixture clears them around each test. The folder tests work below XDG_DATA_HOME and
 * use separate container names, so that one test's folders cannot satisfy another's checks.
 */
#include "PlimoCore/Config/Config.hpp"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

Config::Host testHost(std::string bundleID = "com.plimoapp.Plimo") {
    return {.name = "Plimo", .bundleID = std::move(bundleID), .version = "1.0", .buildNumber = 7};
}

Config testConfig() {
    return Config({.api = "http://127.0.0.1:9000",
                   .www = "http://127.0.0.1:8080",
                   .identifier = "com.plimoapp.plimo.local",
                   .catalogName = "Dev",
                   .name = "local"},
                  testHost(), "com.plimoapp.Plimo");
}

// XDG_DATA_HOME must be set before these tests run: getenv() gives null for an unset variable, and
// a path cannot be built from null.
fs::path dataHome() { return fs::path(std::getenv("XDG_DATA_HOME")); }

// Removes the settings a test wrote, so the next test starts from the built-in values.
class ConfigTest : public testing::Test {
protected:
    // The tests read the built-in values: suites before them in this process (a stand-in
    // service's fixture) may have left settings over them.
    void SetUp() override { removeSettings(); }
    void TearDown() override { removeSettings(); }

    // Works from a fixed list, so a test that sets another key through Config::settings() must add
    // it here or its value leaks into later tests. The "_info" entry of
    // CachedAppInformationIsReadWhenMade is not listed; that test removes it itself.
    static void removeSettings() {
        for (const char* key : {"service-local-api", "service-local-www", "service-production-api",
                                "service-staging-www", "reporter-app-secrets", "oauth-consumer-key"}) {
            Config::settings()->remove(key);
        }
    }
};

TEST_F(ConfigTest, ContentDirectoryIsContainerThenCatalogUnderDataHome) {
    Config::setup(testConfig());
    // The container is the third constructor argument and "Dev" is the service's catalogName, so
    // two services with different catalog names keep separate folders inside one container.
    const fs::path expected = dataHome() / "com.plimoapp.Plimo" / "Dev";
    EXPECT_EQ(Config::current()->contentDirectory(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(ConfigTest, AssetDirectoryOfStagingCreatesEveryFolderOnTheWay) {
    const std::string container = "com.plimoapp.Plimo.fresh";
    // A container left by an earlier run would let the test pass without a single folder being
    // created, so its absence is checked first.
    ASSERT_FALSE(fs::exists(dataHome() / container));
    Config::setup(Config(Config::Service::staging(), testHost(), container));
    const fs::path assets = Config::current()->assetDirectory();
    EXPECT_EQ(assets, dataHome() / container / "Staging" / "assets");
    EXPECT_TRUE(fs::is_directory(assets));
    EXPECT_EQ(Config::current()->cacheDirectory(), dataHome() / container / "Staging" / "caches");
    // Fonts are expected next to the containers, not inside one: neither the container nor the
    // catalog name is part of this path.
    EXPECT_EQ(Config::current()->userFontDirectory(), dataHome() / "fonts" / "Plimo");
}

TEST_F(ConfigTest, AFolderThatCannotBeMadeIsAConfigurationError) {
    const std::string container = "com.plimoapp.Plimo.blocked";
    // A regular file at the container's path makes creating the folder fail whatever the user's
    // permissions are, so the test also works when run as root.
    test::writeFile(dataHome() / container, "a file where the folder belongs");
    Config::setup(Config(Config::Service::local(), testHost(), container));
    try {
        (void)Config::current()->contentDirectory();
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        // Comparing error codes compares the category as well as the number. A plain filesystem
        // error would also be caught above, since it derives from std::system_error, but it would
        // fail here.
        EXPECT_EQ(error.code(), make_error_code(ConfigError::catalogInvalid));
    }
}

TEST_F(ConfigTest, FeaturesCompareWholeRawValues) {
    Config::setup(Config(Config::Service::local(), testHost(), "c", {Config::Feature::fonts}));
    EXPECT_TRUE(Config::has(Config::Feature::fonts));
    EXPECT_FALSE(Config::has(Config::Feature::textStyles));
    // Feature lists are searched for an equal value. With {fonts} installed 3 is not found, and
    // with {3} installed fonts is not found, so features have to be listed one by one, as the
    // alpha flavour does.
    const auto both = static_cast<Config::Feature>(3);
    EXPECT_FALSE(Config::has(both)) << "a combined value is not a bit test";
    Config::setup(Config(Config::Service::local(), testHost(), "c", {both}));
    EXPECT_TRUE(Config::has(both));
    EXPECT_FALSE(Config::has(Config::Feature::fonts));
}

TEST_F(ConfigTest, SecondSetupReplacesTheFirstForLaterReaders) {
    Config::setup(Config(Config::Service::local(), testHost(), "first"));
    // The shared pointer owns the first Config, so the second setup can neither free nor change it
    // under a reader. Code that needs several matching values should hold one pointer instead of
    // calling current() for each.
    const std::shared_ptr<const Config> earlier = Config::current();
    Config::setup(Config(Config::Service::local(), testHost("com.example.Other"), "second"));
    EXPECT_EQ(Config::current()->catalogContainer(), "second");
    EXPECT_EQ(Config::bundleID(), "com.example.Other");
    EXPECT_EQ(earlier->catalogContainer(), "first") << "a reader keeps the copy it took";
}

TEST_F(ConfigTest, BuildNumberIsTheJSONIntegerReadingOfTheInfo) {
    struct Case {
        const char* name;
        nlohmann::json build;
        std::int64_t expected;
    };
    // Text counts only if all of it, apart from surrounding white space, is an integer: "  407\n"
    // gives 407, while "1.2.3" gives 0 and not 1.
    const Case cases[] = {
        {"text", "407", 407}, {"padded text", "  407\n", 407}, {"dotted version", "1.2.3", 0},
        {"number", 407, 407}, {"missing", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json info = {{"name", "Plimo"}, {"identifier", "com.plimoapp.Plimo"}, {"version", "2.0"}};
        // A null build marks the missing case: the key is left out altogether instead of being
        // stored as null.
        if (!c.build.is_null()) {
            info["build"] = c.build;
        }
        const Config::Host host = Config::Host::fromInfo(info);
        EXPECT_EQ(host.buildNumber, c.expected);
        EXPECT_EQ(host.version, "2.0");
    }
}

TEST_F(ConfigTest, ImportSizeLimitRefusesExactlyTwentyMebibytes) {
    // 20 × 1024 × 1024 is 20,971,520. The limit itself is refused, and one byte less is the
    // largest size accepted.
    EXPECT_FALSE(Config::acceptsImportSize(20'971'520));
    EXPECT_TRUE(Config::acceptsImportSize(20'971'519));
}

TEST_F(ConfigTest, FlavoursChooseContainerInfoFileAndFeatures) {
    // Alpha gets a container of its own, so its data stays apart, while beta uses the one without
    // a suffix. The vector comparison also fixes the order of the features.
    const Config alpha = Config::make(Config::Flavour::alpha, Config::Service::local(), testHost());
    EXPECT_EQ(alpha.catalogContainer(), "com.plimoapp.Plimo.alpha");
    EXPECT_EQ(alpha.features(), (std::vector{Config::Feature::fonts, Config::Feature::textStyles}));
    const Config beta = Config::make(Config::Flavour::beta, Config::Service::local(), testHost());
    EXPECT_EQ(beta.catalogContainer(), "com.plimoapp.Plimo");
    EXPECT_EQ(beta.infoFileName(), "info-beta");
    EXPECT_EQ(Config::flavourForBundleID("com.plimoapp.Plimo.beta"), Config::Flavour::beta);
    // An identifier that matches no flavour falls back to release.
    EXPECT_EQ(Config::flavourForBundleID("com.example"), Config::Flavour::release);
}

TEST_F(ConfigTest, ServiceAddressesComeFromSettingsOnlyWhenSafe) {
    EXPECT_EQ(Config::Service::local().api, "http://127.0.0.1:9000");
    EXPECT_EQ(Config::Service::local().www, "http://127.0.0.1:8080");
    EXPECT_TRUE(Config::Service::test().api.starts_with("https://"));

    // Plain HTTP is accepted here because the address is this machine's own. The trailing slash is
    // dropped from the result.
    Config::settings()->set("service-local-api", "http://127.0.0.1:41234/");
    EXPECT_EQ(Config::Service::local().api, "http://127.0.0.1:41234");

    // Plain HTTP to another machine would carry passwords in the clear.
    Config::settings()->set("service-production-api", "http://api.example.com");
    EXPECT_EQ(Config::Service::production().api, "https://api.plimoapp.com");
    // A refused setting leads back to the built-in address, not to an empty one or an error, so a
    // mistyped value shows only in the address in use.
    Config::settings()->set("service-staging-www", "not an address");
    EXPECT_EQ(Config::Service::staging().www, "https://staging.plimoapp.com");
    EXPECT_EQ(Config::Service::named("staging")->identifier, "com.plimoapp.plimo.staging");
    EXPECT_FALSE(Config::Service::named("qa"));
}

TEST_F(ConfigTest, KeysAreReadFromSettingsAndSecretsChosenByBundle) {
    Config::settings()->set("oauth-consumer-key", "0123456789abcdef0123456789abcdef");
    Config::settings()->set("reporter-app-secrets", {{"com.plimoapp.Plimo.alpha", "alpha-secret"}});
    EXPECT_EQ(Config::oauthConsumerKey(), "0123456789abcdef0123456789abcdef");
    // The secret is looked up by the bundle identifier of the installed Config, so setup() has to
    // come before each reading.
    Config::setup(Config(Config::Service::local(), testHost("com.plimoapp.Plimo.alpha"), "c"));
    EXPECT_EQ(Config::reporterAppSecret(), "alpha-secret");
    Config::setup(Config(Config::Service::local(), testHost("com.plimoapp.Plimo"), "c"));
    EXPECT_EQ(Config::reporterAppSecret(), "") << "no secret configured for release";
    // The bundle is in the table this time, so the empty answer shows that being listed is not
    // enough to get a secret.
    Config::settings()->set("reporter-app-secrets", {{"com.example.Dev", "dev-secret"}});
    Config::setup(Config(Config::Service::local(), testHost("com.example.Dev"), "c"));
    EXPECT_EQ(Config::reporterAppSecret(), "") << "a development build gets no secret";
}

TEST_F(ConfigTest, AddressesAndSecretsComeOnlyFromAFileNoOneElseCanChange) {
    Config::settings()->set("oauth-consumer-key", "0123456789abcdef0123456789abcdef");
    Config::settings()->set("service-local-api", "http://127.0.0.1:41234");
    // Mode 0664 lets the group write the file. The values were stored before the change, and
    // reload() makes the settings look at the file again; after that both keys read as if they had
    // never been set.
    ASSERT_EQ(::chmod(Config::settings()->file().c_str(), 0664), 0);
    Config::settings()->reload();
    EXPECT_EQ(Config::oauthConsumerKey(), "");
    EXPECT_EQ(Config::Service::local().api, "http://127.0.0.1:9000");

    // The next write leaves the file the user's own again.
    Config::settings()->set("oauth-consumer-key", "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(Config::oauthConsumerKey(), "fedcba9876543210fedcba9876543210");
    // The ".untrusted" file lies beside the settings file and is not a setting, so
    // removeSettings() would leave it behind.
    std::filesystem::remove(Config::settings()->file().string() + ".untrusted");
}

TEST_F(ConfigTest, CachedAppInformationIsReadWhenMade) {
    const Config::Service service = Config::Service::staging();
    // The entry has to be stored before the Config is constructed. The padded text " 12 " reads as
    // 12.
    UserDefaults::suite("com.plimoapp.Plimo")->set(service.identifier + "_info", {{"minimum_osx_build", " 12 "}});
    const Config config(service, testHost(), "c");
    EXPECT_EQ(config.appInfo().minimumBuild, 12);
    EXPECT_FALSE(config.lastRefresh());
    UserDefaults::suite("com.plimoapp.Plimo")->remove(service.identifier + "_info");
    // A second Config, made after the removal, shows that the 12 came from the stored entry and
    // that a missing entry reads as 0.
    EXPECT_EQ(Config(service, testHost(), "c").appInfo().minimumBuild, 0);
}

// InfoExtendableTests.cpp uses the same suite name, so test names must stay different between the
// two if they are linked into one program.
TEST(InfoExtendable, RemovingTheLastKeyLeavesAnEmptyDictionary) {
    SyncError error;
    error.setInfo(std::nullopt, "a");
    EXPECT_FALSE(error.info.has_value());
    error.setInfo(std::any(1), "a");
    error.setInfo(std::nullopt, "a");
    ASSERT_TRUE(error.info.has_value());
    EXPECT_TRUE(error.info->empty());
    EXPECT_FALSE(error.getInfo("a").has_value());
}

}  // namespace
}  // namespace plimo
