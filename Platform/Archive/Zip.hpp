// The framework's zip facility: takes single entries out of zip archives on disk
// without unpacking the rest.
//
// Stateless: any thread, any number of calls at once. Every handle a call opens is
// closed before it returns. Two calls that extract into the same target at the
// same time are not coordinated; each replaces the file whole, the last one wins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Archive/ZipArchiveError.hpp"

namespace plimo {

class Zip {
public:
    Zip() = delete;

    // Size caps for the entries read: small for previews held in memory, large for
    // a bundle's contents. An archive may declare, or unpack to, far more than its
    // own size.
    static constexpr std::uint64_t kPreviewMaxBytes = 64ULL << 20;
    static constexpr std::uint64_t kContentsMaxBytes = 2ULL << 30;

    // Archive names the facility accepts: extension "zip" or "cbz", exactly so
    // (an upper-case "ZIP" is not accepted).
    static bool isAcceptedArchive(const std::filesystem::path& archive);

    // The bytes of the entry stored under `entry` (its full path inside the archive,
    // UTF-8, compared exactly and case-sensitively) in the archive at `archive`.
    // `password` opens an encrypted entry; it is not used for an entry stored
    // without encryption, nor when it is not plain ASCII (the format's passwords
    // are). A minizip built without decryption, as Debian's is, opens no encrypted
    // entry at all: those fail with extractFailed whatever the password.
    // Throws ZipArchiveErrorException: notFound when no file is at `archive` or its
    // extension is not accepted; extractFailed when the archive cannot be read, has
    // no such entry, the entry cannot be opened (a wrong password included) or read,
    // fails its checksum, holds no bytes at all (an empty entry, a directory), or
    // declares or yields more than `maxBytes`.
    // No bytes are handed on from an entry that failed.
    static std::vector<std::uint8_t> extractZipEntryToData(std::string_view entry, const std::filesystem::path& archive,
                                                           const std::optional<std::string>& password,
                                                           std::uint64_t maxBytes = kPreviewMaxBytes);

    // Writes the entry stored under `entry` to `destination` joined with the entry's
    // stored path, creating the folders on the way. Backslashes in the stored path
    // count as folder separators.
    // - A directory entry (stored path ending in a separator) creates its folder.
    // - When something already exists at the target and `overwrite` is false, the
    //   call succeeds and leaves it untouched. Otherwise the target is replaced in
    //   one step once the whole entry has been read and its checksum holds; a
    //   symbolic link there is replaced, never followed.
    // Throws ZipArchiveErrorException: notFound as above; extractFailed for the
    // failures above, for a stored path that is absolute or has a "." or ".."
    // component (it could name a place outside `destination`), for an entry that
    // declares or yields more than `maxBytes`, and when the target cannot be
    // written. After a failure no partial file is left.
    static void extractZipEntryToFile(std::string_view entry, const std::filesystem::path& archive,
                                      const std::filesystem::path& destination, bool overwrite,
                                      const std::optional<std::string>& password,
                                      std::uint64_t maxBytes = kContentsMaxBytes);
};

}  // namespace plimo
