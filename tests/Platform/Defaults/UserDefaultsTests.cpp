#include "Platform/Defaults/UserDefaults.hpp"

#include <cstdlib>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

TEST(UserDefaults, ValuesSurviveInTheSuitesFile) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "suite.json";
    {
        UserDefaults defaults(file);
        defaults.set("request-timeout", 90);
        defaults.set("name", "Plimo");
        defaults.set("info", {{"minimum_osx_build", 12}});
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.doubleValue("request-timeout"), 90);
    EXPECT_EQ(reread.string("name"), "Plimo");
    ASSERT_TRUE(reread.dictionary("info"));
    EXPECT_EQ((*reread.dictionary("info"))["minimum_osx_build"], 12);
    EXPECT_FALSE(reread.dictionary("name")) << "text is not a dictionary";
    EXPECT_EQ(reread.string("missing"), std::nullopt);

    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0077, 0u) << "deployment keys live here: owner only";
}

TEST(UserDefaults, DoubleReadingOfEachKind) {
    test::TempDir folder;
    UserDefaults defaults(folder / "suite.json");
    defaults.set("number", 42.5);
    defaults.set("text", "90");
    defaults.set("words", "ninety");
    defaults.set("flag", true);
    EXPECT_EQ(defaults.doubleValue("number"), 42.5);
    EXPECT_EQ(defaults.doubleValue("text"), 90);
    EXPECT_EQ(defaults.doubleValue("words"), 0);
    EXPECT_EQ(defaults.doubleValue("flag"), 1);
    EXPECT_EQ(defaults.doubleValue("absent"), 0);
    defaults.remove("number");
    EXPECT_EQ(defaults.doubleValue("number"), 0);
}

TEST(UserDefaults, ABrokenFileIsKeptAsideNotOverwritten) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "suite.json";
    test::writeFile(file, "{\"request-timeout\": 90,");  // cut short
    UserDefaults defaults(file);
    EXPECT_NE(defaults.readProblem(), "");
    EXPECT_EQ(defaults.doubleValue("request-timeout"), 0);

    defaults.set("name", "Plimo");
    EXPECT_EQ(test::readFile(folder / "suite.json.corrupt"), "{\"request-timeout\": 90,");
    UserDefaults reread(file);
    EXPECT_EQ(reread.readProblem(), "");
    EXPECT_EQ(reread.string("name"), "Plimo");
}

TEST(UserDefaults, AFailedWriteKeepsThePreviousValue) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "locked" / "suite.json";
    UserDefaults defaults(file);
    defaults.set("name", "before");
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0500), 0);
    if (::geteuid() != 0) {  // root ignores folder permissions
        EXPECT_THROW(defaults.set("name", "after"), std::system_error);
        EXPECT_EQ(defaults.string("name"), "before");
    }
    ::chmod((folder / "locked").c_str(), 0700);
}

TEST(UserDefaults, AValueWithNoJSONFormIsRefusedAndChangesNothing) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "suite.json";
    UserDefaults defaults(file);
    defaults.set("name", "before");
    const std::string before = test::readFile(file);
    EXPECT_THROW(defaults.set("name", std::string("\xff\xfe")), std::system_error);
    EXPECT_THROW(defaults.set("other", nlohmann::json{{"nested", std::string("a\xc3")}}), std::system_error);
    EXPECT_EQ(defaults.string("name"), "before");
    EXPECT_FALSE(defaults.dictionary("other"));
    EXPECT_EQ(test::readFile(file), before);
}

TEST(UserDefaults, SuitesAreSharedAndLiveUnderTheConfigHome) {
    const std::shared_ptr<UserDefaults> suite = UserDefaults::suite("com.example.Suite");
    EXPECT_EQ(suite, UserDefaults::suite("com.example.Suite"));
    EXPECT_EQ(suite->file(), std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "com.example.Suite.json");
}

}  // namespace
}  // namespace plimo
