// A user's flow in the design tool's stand-in, scripted, with the plug-in of this
// build against the running local API: a document opens, lists, selects, saves and
// reopens, and the plug-in's status follows Plimo's start, stop and build.
#ifdef PLIMO_SKETCH_HOST_PATH

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "Platform/Archive/ZipWriter.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"

extern char** environ;

namespace plimo::test {
namespace {

// The host in scripted mode as a child, one action line in, JSON lines out.
class SketchHostChild {
public:
    SketchHostChild(const std::filesystem::path& plugins, const std::filesystem::path& document) {
        int input[2];
        int output[2];
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<std::string> words = {PLIMO_SKETCH_HOST_PATH, "--headless",     "--scripted", "--plugins",
                                          plugins.string(),       document.string()};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        EXPECT_EQ(posix_spawn(&pid_, PLIMO_SKETCH_HOST_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        in_ = input[1];
        out_ = output[0];
    }
    ~SketchHostChild() {
        ::close(in_);
        ::close(out_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The next line that `wanted` accepts, skipping others; null after a minute.
    nlohmann::json nextLine(const std::function<bool(const nlohmann::json&)>& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                const auto line = nlohmann::json::parse(buffer_.substr(0, end), nullptr, false);
                buffer_.erase(0, end + 1);
                if (!line.is_discarded() && wanted(line)) {
                    return line;
                }
                continue;
            }
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, 1000) > 0) {
                char chunk[4096];
                const ssize_t count = ::read(out_, chunk, sizeof chunk);
                if (count <= 0) {
                    return nullptr;
                }
                buffer_.append(chunk, static_cast<std::size_t>(count));
            }
        }
        return nullptr;
    }
    nlohmann::json answer(const std::string& line) {
        send(line);
        return nextLine([](const nlohmann::json& json) { return json.contains("action"); });
    }
    int status() {
        const nlohmann::json reply = answer("status");
        return reply.value("ok", false) ? reply["result"].value("status", -1) : -1;
    }
    bool sawStatusEvent(int status) {
        return !nextLine([status](const nlohmann::json& json) {
                    return json.contains("event") && json["event"].value("status", -1) == status;
                }).is_null();
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

class SketchHostStatusTest : public LocalAPIFixture {
protected:
    // The plug-in folder holding this build's bundle, its version file saying `version`.
    std::filesystem::path pluginsWithVersion(int version) {
        const auto contents = folder / ("plugins" + std::to_string(version)) / "Plimo.sketchplugin/Contents/Sketch";
        std::filesystem::create_directories(contents);
        const std::filesystem::path module = PLIMO_SKETCH_MODULE_PATH;
        std::filesystem::copy_file(module, contents / module.filename());
        std::filesystem::copy_file(module.parent_path() / "manifest.json", contents / "manifest.json");
        writeFile(contents / "version", std::to_string(version) + "\n");
        return contents.parent_path().parent_path().parent_path();
    }
    std::filesystem::path fixtureDocument() {
        const auto file = folder / "Card.sketch";
        ZipWriter writer(file);
        const auto add = [&](const std::string& name, const nlohmann::json& value) {
            const std::string text = value.dump();
            writer.addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        };
        add("meta.json", {{"version", 112}});
        add("document.json", {{"_class", "document"},
                              {"do_objectID", "D1"},
                              {"pages", {{{"_class", "MSJSONFileReference"}, {"_ref", "pages/P1"}}}}});
        add("pages/P1.json", {{"_class", "page"},
                              {"do_objectID", "P1"},
                              {"name", "Page 1"},
                              {"layers",
                               {{{"_class", "group"},
                                 {"do_objectID", "G1"},
                                 {"name", "Card"},
                                 {"layers", {{{"_class", "text"}, {"do_objectID", "T1"}, {"name", "Title"}}}}}}}});
        writer.finish();
        return file;
    }
};

// The build that this test program's resource folder carries (the plug-in's version file).
int carriedBuild() {
    const std::filesystem::path module = PLIMO_SKETCH_MODULE_PATH;
    return std::stoi(readFile(module.parent_path() / "version"));
}

TEST_F(SketchHostStatusTest, DocumentFlowAndStatusFollowPlimo) {
    SketchHostChild host(pluginsWithVersion(carriedBuild()), fixtureDocument());
    const nlohmann::json listed = host.answer("list");
    ASSERT_TRUE(listed.value("ok", false)) << listed.dump();
    EXPECT_EQ(listed["result"]["pages"][0]["layers"].size(), 2u);
    EXPECT_EQ(host.answer("select T1")["result"], nlohmann::json::array({"T1"}));
    const auto saved = folder / "Copy.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    ASSERT_TRUE(host.answer("open " + saved.string()).value("ok", false));
    EXPECT_EQ(host.answer("list")["result"]["pages"][0]["layers"][1]["id"], "T1");

    const nlohmann::json ready = host.answer("status");
    EXPECT_EQ(ready["result"]["status"], 5);
    EXPECT_EQ(ready["result"]["signedIn"], true);
    LocalAPI::shared().stop();
    EXPECT_EQ(host.status(), 4);
    LocalAPI::shared().start();
    // The server's start signal alone brings the plug-in back.
    EXPECT_TRUE(host.sawStatusEvent(5));
}

TEST_F(SketchHostStatusTest, AnotherCarriedBuildIsNotSupported) {
    SketchHostChild host(pluginsWithVersion(carriedBuild() + 1), fixtureDocument());
    EXPECT_EQ(host.status(), 3);
}

TEST_F(SketchHostStatusTest, RefusedDocumentOpensNothing) {
    writeFile(folder / "bad.sketch", "not a zip");
    SketchHostChild host(pluginsWithVersion(carriedBuild()), folder / "bad.sketch");
    const nlohmann::json refused =
        host.nextLine([](const nlohmann::json& json) { return json.value("action", "") == "open"; });
    ASSERT_FALSE(refused.is_null());
    EXPECT_FALSE(refused["ok"]);
    EXPECT_EQ(refused["error"]["title"], "Document refused");
}

}  // namespace
}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
