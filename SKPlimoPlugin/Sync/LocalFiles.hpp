// The plug-in's own files outside documents: batch folders of bundles for a push
// or copy, and the files Plimo names by path in its replies. Both come from or go
// to places other processes can reach, so links are never followed and only the
// user's own folders and regular files are used. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace skp {

inline constexpr std::uint64_t kMaxArchiveFileBytes = 64ULL << 20;
inline constexpr std::uint64_t kMaxPreviewFileBytes = 16ULL << 20;

// "$XDG_RUNTIME_DIR/SKPlimoPlugin", else "SKPlimoPlugin" in the user's cache folder.
std::filesystem::path batchRoot();
// A new folder batchRoot()/<UUID>, mode 0700. Throws std::runtime_error when the
// root or the folder is a link, not a folder, or not the user's.
std::filesystem::path makeBatchFolder();
// Makes `folder` anew (empty, mode 0700) inside `batch`, which makeBatchFolder() made.
// Throws std::runtime_error when it cannot.
void makeFreshFolder(const std::filesystem::path& folder);
// Removes the batch folders of the user older than `age` (left by earlier runs).
void removeStaleBatches(std::chrono::seconds age);
// The bytes of `path` when it is a regular file of the user of at most `maxBytes`,
// opened without following a link; none otherwise.
std::optional<std::string> readOwnedRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes);
// As readOwnedRegularFile, for a file of Plimo's caches: `path` must be absolute and
// lie in a "caches" folder under the user's data folder ("$XDG_DATA_HOME", else
// "~/.local/share"), where Plimo keeps its previews; none otherwise.
std::optional<std::string> readPlimoCacheFile(const std::filesystem::path& path, std::uint64_t maxBytes);

}  // namespace skp
