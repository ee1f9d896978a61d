// The stand-in host program of this build, run as a designer or a script runs it,
// with the plug-in that the build puts in its bundle.
#ifdef PLIMO_SKETCH_HOST_PATH

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/SketchHost/Document/SketchArchive.hpp"
#include "tests/support/TempDir.hpp"

extern char** environ;

namespace sk {
namespace {

namespace fs = std::filesystem;
using plimo::test::readFile;
using plimo::test::TempDir;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLIMO_HOST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PLIMO_HOST_UNDER_ASAN 1
#endif

// The folder the build writes the plug-in bundle into ("Plimo.sketchplugin" inside).
fs::path buildPluginsFolder() {
    return fs::path(PLIMO_SKETCH_MODULE_PATH).parent_path().parent_path().parent_path().parent_path();
}

// What the program may use: its memory (its address space, or, under
// AddressSanitizer, whose shadow takes terabytes of address space, its resident
// size) and its processor time.
struct HostLimits {
    long memoryMB;
    long cpuSeconds;
};

struct HostRun {
    int status = -1;  // the exit status; -1 when the program did not exit
    int signal = 0;   // the signal that ended it, when one did
    std::string out;
    std::string err;
};

// Runs the host with `arguments` in `folder` (its working folder, which also takes
// its output), with the test's environment less `unset`, within `limits`.
HostRun runHost(const fs::path& folder, std::vector<std::string> arguments, const std::vector<std::string>& unset = {},
                std::optional<HostLimits> limits = std::nullopt) {
    arguments.insert(arguments.begin(), PLIMO_SKETCH_HOST_PATH);
    std::vector<std::string> environment;
    std::string sanitizerOptions;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool drop = name == "QT_QPA_PLATFORM" || name == "ASAN_OPTIONS";
        for (const std::string& removed : unset) {
            drop = drop || name == removed;
        }
        if (name == "ASAN_OPTIONS") {
            sanitizerOptions = text.substr(name.size() + 1);
        }
        if (!drop) {
            environment.push_back(text);
        }
    }
    environment.push_back("QT_QPA_PLATFORM=offscreen");
#ifdef PLIMO_HOST_UNDER_ASAN
    if (limits) {
        sanitizerOptions += (sanitizerOptions.empty() ? "" : ":") + std::string("hard_rss_limit_mb=") +
                            std::to_string(limits->memoryMB);
    }
#endif
    if (!sanitizerOptions.empty()) {
        environment.push_back("ASAN_OPTIONS=" + sanitizerOptions);
    }
    std::vector<char*> argv;
    for (std::string& word : arguments) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const std::string outPath = (folder / "host.out").string();
    const std::string errPath = (folder / "host.err").string();
    const std::string workingFolder = folder.string();
#ifdef PLIMO_HOST_UNDER_ASAN
    const bool limitAddressSpace = false;
#else
    const bool limitAddressSpace = limits.has_value();
#endif
    rlimit addressSpace{};
    rlimit cpu{};
    if (limits) {
        addressSpace.rlim_cur = addressSpace.rlim_max = static_cast<rlim_t>(limits->memoryMB) << 20;
        cpu.rlim_cur = cpu.rlim_max = static_cast<rlim_t>(limits->cpuSeconds);
    }
    const bool limitCPU = limits.has_value();
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
            ::chdir(workingFolder.c_str()) != 0 || (limitAddressSpace && ::setrlimit(RLIMIT_AS, &addressSpace) != 0) ||
            (limitCPU && ::setrlimit(RLIMIT_CPU, &cpu) != 0)) {
            _exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    HostRun run;
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

TEST(HostProgram, ADocumentRefusedOrMissingEndsCleanlyWithThePluginLoaded) {
    TempDir folder;
    plimo::test::writeFile(folder / "junk.sketch", "not a zip");
    test::writeArchive(folder / "old.sketch", test::sampleDocumentEntries(99));
    for (const char* document : {"missing.sketch", "junk.sketch", "old.sketch"}) {
        SCOPED_TRACE(document);
        const HostRun run =
            runHost(folder.path(), {"--headless", "--plugins", buildPluginsFolder().string(), document, "list"});
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.out.find("\"Document refused\""), std::string::npos) << run.out;
        // The path and why, in a sentence, where the person who started it reads.
        const std::string path = (std::filesystem::canonical(folder.path()) / document).string();
        EXPECT_NE(run.err.find("The document “" + path + "” could not be opened. "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("PlimoSketch"), std::string::npos) << "the plug-in was loaded: " << run.err;
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    }
}

// Documents that pass every byte limit of the archive but are made to cost far
// more than their size once parsed: one nested a hundred thousand levels deep is
// refused with the entry and the reason; one whose object has 200,000 keys opens,
// in linear time. Both within a memory limit and a limit on processor time (the
// program's own work, whatever else the machine runs).
TEST(HostProgram, DeepAndWideDocumentsStayWithinMemoryAndTimeLimits) {
    TempDir folder;
    const auto withPage = [](std::string page) {
        auto entries = test::sampleDocumentEntries();
        for (auto& entry : entries) {
            if (entry.name == "pages/P1.json") {
                entry.bytes = std::move(page);
            }
        }
        return entries;
    };
    // Each level and key carries a number, so the text does not compress past
    // what the archive checks allow.
    std::uint32_t seed = 3;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::string deep = "{\"deep\": ";
    for (int level = 0; level < 100'000; ++level) {
        deep += "[" + std::to_string(next() % 100) + ",";
    }
    deep += "0" + std::string(100'000, ']') + "}";
    test::writeArchive(folder / "deep.sketch", withPage(std::move(deep)));
    std::string wide = R"({"_class": "page", "do_objectID": "P1", "name": "Page 1", "layers": [], "wide": {)";
    for (int key = 0; key < 200'000; ++key) {
        wide += "\"k" + std::to_string(next()) + "-" + std::to_string(key) + "\": " + std::to_string(key % 100) + ",";
    }
    wide.back() = '}';
    wide += '}';
    test::writeArchive(folder / "wide.sketch", withPage(std::move(wide)));
    struct Case {
        const char* document;
        int status;
        const char* said;
    };
    for (const Case& c : {Case{"deep.sketch", 2, "pages/P1.json: JSON nested deeper than 256 levels"},
                          Case{"wide.sketch", 0, "\"name\":\"Page 1\""}}) {
        SCOPED_TRACE(c.document);
        const HostRun run = runHost(folder.path(), {"--headless", c.document, "list"}, {}, HostLimits{1536, 60});
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    }
}

// A long id is read once but named by every layer below it: a page or a group whose
// id is a mebibyte long, over 20,000 layers, is a document of 0.6 MB that took
// gigabytes once its layers were listed. Each opens and lists its layers within the
// memory and time limits, with the plug-in loaded.
TEST(HostProgram, ALongPageOrGroupIDOverManyLayersStaysWithinMemoryAndTimeLimits) {
    TempDir folder;
    std::uint32_t seed = 5;
    std::string longID;
    while (longID.size() < (1U << 20)) {
        seed = seed * 1664525u + 1013904223u;
        longID += "0123456789ABCDEF"[seed >> 28];
    }
    constexpr int kLayers = 20'000;
    std::string layers;
    for (int layer = 0; layer < kLayers; ++layer) {
        layers += std::string(layer == 0 ? "" : ",") + R"({"_class": "rectangle", "do_objectID": "R)" +
                  std::to_string(layer) + R"(", "name": "R)" + std::to_string(layer) + "\"}";
    }
    struct Case {
        const char* document;
        std::string page;
    };
    const Case cases[] = {
        {"long-page-id.sketch",
         R"({"_class": "page", "do_objectID": ")" + longID + R"(", "name": "Page 1", "layers": [)" + layers + "]}"},
        {"long-group-id.sketch", R"({"_class": "page", "do_objectID": "P1", "name": "Page 1", "layers": [)"
                                 R"({"_class": "group", "do_objectID": ")" +
                                     longID + R"(", "name": "Group", "layers": [)" + layers + "]}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        auto entries = test::sampleDocumentEntries();
        for (auto& entry : entries) {
            if (entry.name == "pages/P1.json") {
                entry.bytes = c.page;
            }
        }
        test::writeArchive(folder / c.document, entries);
        EXPECT_LT(fs::file_size(folder / c.document), 1'000'000U);
        const HostRun run = runHost(
            folder.path(), {"--headless", "--plugins", buildPluginsFolder().string(), c.document, "list", "status"}, {},
            HostLimits{1536, 60});
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("\"R19999\""), std::string::npos) << run.out.substr(0, 2000);
    }
}

// Plug-ins are programs: with no home folder there is no plug-in folder, and the
// host does not fall back to one below the folder it was started in.
TEST(HostProgram, WithoutAHomeNoPluginIsLoadedFromTheWorkingFolder) {
    TempDir folder;
    const fs::path bundle = folder / ".local/share/plimo-sketch-host/Plugins/Plimo.sketchplugin";
    fs::create_directories(bundle.parent_path());
    fs::copy(buildPluginsFolder() / "Plimo.sketchplugin", bundle, fs::copy_options::recursive);
    test::writeArchive(folder / "doc.sketch", test::sampleDocumentEntries());
    const HostRun run = runHost(folder.path(), {"--headless", "doc.sketch", "status"}, {"HOME", "XDG_DATA_HOME"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("HOME is unset"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("PlimoSketch"), std::string::npos) << "a plug-in started: " << run.err;
}

}  // namespace
}  // namespace sk

#endif  // PLIMO_SKETCH_HOST_PATH
