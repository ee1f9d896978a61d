/*
 * Publishes the local server's port and token as a small JSON file, reads it back and removes it.
 * write() makes and checks the folder before it places the file there. read() and
 * removeIfHolding() parse the same form and treat other content as no match. The path is worked
 * out afresh in each call, so these functions meet at one file only while the environment and the
 * Config stay the same.
 */
#include "PlimoCore/LocalAPI/TokenFile.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Crypto/ConstantTime.hpp"
#include "Platform/Files/AtomicFileWriter.hpp"
#include "Platform/Files/FileSystem.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "com.plimoapp.Plimo";
constexpr const char* kFileName = "local-api.json";

fs::path runtimeBase() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty or relative value counts as unset, since it would otherwise resolve against the
    // working directory of whichever process reads it.
    if (runtime != nullptr && fs::path(runtime).is_absolute()) {
        return runtime;
    }
    return Config::current()->contentDirectory() / "run";
}

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Makes `folder` with mode 0700 when missing; otherwise requires it to be a real
// directory (not a link) owned by this user, and takes group and others' rights
// away. Never follows a link at `folder`.
void ensurePrivateFolder(const fs::path& folder) {
    // EEXIST is no failure: the folder may remain from an earlier run, and the checks below judge
    // what is there.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(errno, "Cannot make " + folder.string());
    }
    struct stat status {};
    // lstat() describes a link itself, so a link to a directory fails the S_ISDIR test below;
    // stat() would describe its target.
    if (::lstat(folder.c_str(), &status) != 0) {
        fail(errno, "Cannot examine " + folder.string());
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        fail(EPERM, folder.string() + " is not a folder of this user");
    }
    // 077 selects the rights of group and others: 0755 leaves 055 and leads to chmod, 0700 leaves
    // 0 and needs none.
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        fail(errno, "Cannot restrict " + folder.string());
    }
}

}  // namespace

fs::path TokenFile::location() { return runtimeBase() / kFolderName / kFileName; }

void TokenFile::write(int port, const std::string& token) {
    const fs::path file = location();
    const fs::path base = file.parent_path().parent_path();
    // With an error code exists() answers false instead of throwing, and a real problem then
    // surfaces in create_directories().
    std::error_code ignored;
    if (!fs::exists(base, ignored)) {
        // Only the fallback under the content directory can be missing; it holds
        // nothing but private folders.
        fs::create_directories(base);
        fs::permissions(base, fs::perms::owner_all);
    }
    ensurePrivateFolder(file.parent_path());
    const std::string text = writeJSON({{"port", port}, {"token", token}});
    AtomicFileWriter writer(file, fs::perms::owner_read | fs::perms::owner_write);
    writer.write(std::span<const char>(text.data(), text.size()));
    writer.commit();
}

std::optional<TokenFile::Contents> TokenFile::read() {
    try {
        const std::optional<std::string> text = readFileAsString(location());
        if (!text) {
            return std::nullopt;
        }
        const nlohmann::json contents = readJSON(*text);
        const auto port = contents.find("port");
        const auto token = contents.find("token");
        if (port == contents.end() || !port->is_number_integer() || token == contents.end() || !token->is_string()) {
            return std::nullopt;
        }
        // The range is tested on 64 bits, before narrowing to int: 4294967297 is refused here,
        // though cut to 32 bits it would pass as port 1.
        const auto number = port->get<std::int64_t>();
        if (number < 1 || number > 65535) {
            return std::nullopt;
        }
        return Contents{.port = static_cast<int>(number), .token = token->get<std::string>()};
    } catch (const std::exception&) {
        // A std::exception from reading or parsing ends as none, so the caller cannot tell a
        // damaged file from a missing one.
        return std::nullopt;
    }
}

void TokenFile::removeIfHolding(const std::string& token) noexcept {
    // The function is noexcept, so an exception that left this block would end the program.
    try {
        const fs::path file = location();
        const std::optional<std::string> text = readFileAsString(file);
        if (!text) {
            return;
        }
        const nlohmann::json contents = readJSON(*text);
        const auto held = contents.find("token");
        if (held != contents.end() && held->is_string() &&
            constantTimeEquals(held->get_ref<const std::string&>(), token)) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } catch (const std::exception&) {
        // Unreadable or not ours: it stays for whoever wrote it.
    }
}

}  // namespace plimo
