/*
 * Finds the loopback port and token that a local token file names, and computes the keyed hash
 * that proves knowledge of that token. Reading goes in a fixed order: the folder is checked, the
 * file is opened, the open descriptor is checked, and only then are the bytes read and parsed. A
 * refusal comes back as text naming the path and the reason, without the file's contents.
 */
#include "SKPlimoPlugin/Core/PlimoEndpoint.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace skp {
namespace {

constexpr off_t kMaxTokenFileBytes = 4096;

bool isHexText(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The endpoint that `text`, the contents of `file`, names, or why it names none.
std::variant<PlimoEndpoint, std::string> endpointIn(std::string_view text, const std::filesystem::path& file) {
    // With exceptions off, malformed or empty text gives a discarded value, which fails the
    // is_object() test below.
    const nlohmann::json contents = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!contents.is_object() || !contents.contains("port") || !contents["port"].is_number_integer() ||
        !contents.contains("token") || !contents["token"].is_string()) {
        return file.string() + ": not {\"port\", \"token\"}";
    }
    const auto port = contents["port"].get<std::int64_t>();
    const auto token = contents["token"].get<std::string>();
    // Checked while still 64 bits wide, so the narrowing to int below cannot change the value:
    // 65537 is refused here instead of becoming some other port.
    if (port < 1 || port > 65535) {
        return file.string() + ": port out of range";
    }
    if (!isHexText(token)) {
        return file.string() + ": token is not hex";
    }
    return PlimoEndpoint{static_cast<int>(port), token};
}

}  // namespace

std::optional<std::filesystem::path> PlimoEndpoint::tokenFile(const char* runtimeFolder) {
    if (runtimeFolder == nullptr || *runtimeFolder == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(runtimeFolder) / "com.plimoapp.Plimo" / "local-api.json";
}

std::variant<PlimoEndpoint, std::string> PlimoEndpoint::read(const std::filesystem::path& file) {
    // Read before every request to Plimo: kept to a few system calls.
    const uid_t user = ::geteuid();
    struct stat folder {};
    if (::lstat(file.parent_path().c_str(), &folder) != 0) {
        return std::string("no folder ") + file.parent_path().string();
    }
    // lstat() does not follow a link at the folder's own name, so a linked folder fails S_ISDIR.
    // The mode must match exactly: 0750 and 0500 are both refused.
    if (!S_ISDIR(folder.st_mode) || folder.st_uid != user || (folder.st_mode & 0777) != 0700) {
        return std::string("folder ") + file.parent_path().string() + " is not a 0700 directory of this user";
    }
    // O_NOFOLLOW: a link in the file's place is refused, never followed.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::string("cannot open ") + file.string();
    }
    struct stat info {};
    // The spare byte exposes a file that grew after fstat(): 4096 bytes pass, while a read of 4097
    // is refused.
    char text[kMaxTokenFileBytes + 1];
    std::size_t size = 0;
    std::string fault;
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // name is replaced meanwhile. O_NONBLOCK lets a FIFO open without waiting for a writer, to be
    // refused here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        fault = "not a regular file";
    } else if (info.st_uid != user || (info.st_mode & 077) != 0) {
        fault = "not this user's private file";
    } else if (info.st_size > kMaxTokenFileBytes) {
        fault = "larger than 4 KiB";
    } else {
        const ssize_t count = ::read(fd, text, sizeof text);
        size = count > 0 ? static_cast<std::size_t>(count) : 0;
        if (size > static_cast<std::size_t>(kMaxTokenFileBytes)) {
            fault = "larger than 4 KiB";
        }
    }
    ::close(fd);
    if (!fault.empty()) {
        return file.string() + ": " + fault;
    }
    const std::string_view contents(text, size);
    // The text a worker read last, with the endpoint it named: the file changes only
    // when Plimo starts, and the same text always names the same endpoint.
    thread_local std::optional<std::pair<std::string, PlimoEndpoint>> accepted;
    // A hit saves only the parsing; the ownership and mode checks above have already run for this
    // call. Being per thread, the copy needs no lock.
    if (accepted && accepted->first == contents) {
        return accepted->second;
    }
    auto endpoint = endpointIn(contents, file);
    if (const auto* named = std::get_if<PlimoEndpoint>(&endpoint)) {
        accepted.emplace(std::string(contents), *named);
    }
    return endpoint;
}

std::string PlimoEndpoint::challengeAnswer(const std::string& nonce, const std::string& token) {
    // Qt takes the message first and the key second. The key is the token's hex text as written,
    // not the bytes it spells, so letter case matters.
    return QMessageAuthenticationCode::hash(QByteArray::fromStdString(nonce), QByteArray::fromStdString(token),
                                            QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace skp
