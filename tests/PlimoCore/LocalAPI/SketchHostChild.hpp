// The design tool's stand-in of this build run as a child in scripted mode, and
// the plug-in folder it loads, for the local API's suites that drive it.
#pragma once

#ifdef PLIMO_SKETCH_HOST_PATH

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Archive/ZipReader.hpp"
#include "Platform/Archive/ZipWriter.hpp"
#include "tests/support/TempDir.hpp"

extern char** environ;

namespace plimo::test {

// How long a wait on the host may last before a test calls it hung: a step of a
// sanitizer build beside sixteen busy loops can take more than a minute, so only a
// host that hangs reaches this.
inline constexpr std::chrono::minutes kHostHangs{10};

// The host in scripted mode as a child, one action line in, JSON lines out.
class SketchHostChild {
public:
    // With `errorLog`, the child's standard error (the plug-in's log) goes to that file.
    SketchHostChild(const std::filesystem::path& plugins, const std::filesystem::path& document,
                    const std::optional<std::filesystem::path>& errorLog = std::nullopt) {
        int input[2];
        int output[2];
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const std::string errorPath = errorLog ? errorLog->string() : std::string();
        if (errorLog) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        }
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
    // The next line that `wanted` accepts, skipping others; null when the host ends,
    // or after kHostHangs.
    nlohmann::json nextLine(const std::function<bool(const nlohmann::json&)>& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + kHostHangs;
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
    // Connects the current document's toolbar to the kit through its kit picker and
    // waits until the toolbar names the kit; false when it never does.
    bool connectKit(const std::string& spaceID, const std::string& kitID, const std::string& kitName) {
        return status() == 5 && answer("kits").value("ok", false) &&
               answer("connect " + spaceID + " " + kitID).value("ok", false) &&
               waitForToolbar([&](const nlohmann::json& state) {
                   return state["kit"]["title"] == kitName && state["pull"]["enabled"] == true;
               });
    }
    // Whether the current document's toolbar comes to show what `shows` accepts
    // (within a minute).
    bool waitForToolbar(const std::function<bool(const nlohmann::json&)>& shows) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            if (shows(answer("toolbar")["result"])) {
                return true;
            }
        }
        return false;
    }
    // Whether the current document's toolbar's last outcome ({"alert", "items"} as
    // "status-items" answers) comes to be what `shows` accepts.
    bool waitForOutcome(const std::function<bool(const nlohmann::json&)>& shows) {
        const auto deadline = std::chrono::steady_clock::now() + kHostHangs;
        while (std::chrono::steady_clock::now() < deadline) {
            if (shows(answer("status-items")["result"])) {
                return true;
            }
        }
        return false;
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

// Writes a document of one page holding `layers` at `file`: `document` is the root
// of its "document.json" (a "do_objectID" made from the file's name unless it has one);
// `files` are further entries by name (images, say).
inline std::filesystem::path writeSketchDocument(const std::filesystem::path& file, const nlohmann::json& document,
                                                 const nlohmann::json& layers,
                                                 const std::map<std::string, std::string>& files = {}) {
    ZipWriter writer(file);
    const auto add = [&](const std::string& entry, const nlohmann::json& value) {
        const std::string text = value.dump();
        writer.addEntry(entry, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    nlohmann::json root = document;
    root["_class"] = "document";
    if (!root.contains("do_objectID")) {
        root["do_objectID"] = "DOC-" + file.filename().string();
    }
    root["pages"] = {{{"_class", "MSJSONFileReference"}, {"_ref", "pages/P1"}}};
    add("meta.json", {{"version", 112}});
    add("document.json", root);
    add("pages/P1.json", {{"_class", "page"}, {"do_objectID", "P1"}, {"name", "Page 1"}, {"layers", layers}});
    for (const auto& [name, bytes] : files) {
        writer.addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    writer.finish();
    return file;
}

// `count` empty symbol masters side by side: "Icons/Icon N", object id "MN", symbol
// id "SYMN".
inline nlohmann::json emptySymbolMasters(int count) {
    nlohmann::json masters = nlohmann::json::array();
    for (int index = 0; index < count; ++index) {
        const std::string number = std::to_string(index);
        masters.push_back({{"_class", "symbolMaster"},
                           {"do_objectID", "M" + number},
                           {"symbolID", "SYM" + number},
                           {"name", "Icons/Icon " + number},
                           {"frame", {{"x", index * 40}, {"y", 0}, {"width", 32}, {"height", 32}}},
                           {"layers", nlohmann::json::array()}});
    }
    return masters;
}

// The entry `entry` of a saved document's archive, read back as JSON.
inline nlohmann::json savedEntry(const std::filesystem::path& file, const char* entry) {
    ZipReader archive(file, {"sketch"});
    const std::vector<std::uint8_t> bytes = archive.read(entry, 1 << 20);
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

// The status lines a flow's answer lists ("No changes found", "2 assets added to Plimo").
inline std::vector<std::string> statusMessages(const nlohmann::json& reply) {
    std::vector<std::string> texts;
    for (const auto& item : reply["result"]["items"]) {
        texts.push_back(item.value("message", ""));
    }
    return texts;
}

// A plug-in folder inside `folder` holding this build's bundle, its version file
// saying `version`.
inline std::filesystem::path sketchPluginsWithVersion(const std::filesystem::path& folder, int version) {
    const auto contents = folder / ("plugins" + std::to_string(version)) / "Plimo.sketchplugin/Contents/Sketch";
    std::filesystem::create_directories(contents);
    const std::filesystem::path module = PLIMO_SKETCH_MODULE_PATH;
    std::filesystem::copy_file(module, contents / module.filename());
    std::filesystem::copy_file(module.parent_path() / "manifest.json", contents / "manifest.json");
    writeFile(contents / "version", std::to_string(version) + "\n");
    return contents.parent_path().parent_path().parent_path();
}

// The build that this test program's resource folder carries (the plug-in's version file).
inline int carriedBuild() {
    const std::filesystem::path module = PLIMO_SKETCH_MODULE_PATH;
    return std::stoi(readFile(module.parent_path() / "version"));
}

}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
