// The rules of the content directory's "temp" folder, where copies of asset files
// are made for drags, exports and opening in other programs: a copy that nobody
// has read for a day goes at the next launch, and so does a folder left empty.
// Stateless; any thread.
#pragma once

#include <chrono>
#include <filesystem>

namespace plimo {

// How long a temporary copy lives after it was last read.
inline constexpr std::chrono::seconds kTemporaryFileLifetime{86'400};

// Walks `folder` deeply, each folder before what it holds, and removes folders
// that are empty or hold only ".DS_Store", and every other entry whose last
// access lies `kTemporaryFileLifetime` or more before `now` or cannot be read.
// Symbolic links are entries of their own: judged by their own access time and
// removed as links, never followed. A folder emptied in this pass goes at the next
// one. Failures are written to standard output and the walk goes on; a folder that
// cannot be walked is left alone.
void removeStaleTemporaryFiles(const std::filesystem::path& folder,
                               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Marks `path` as read now. Many mounts do not update the access time on reads, so
// whoever uses a temporary copy calls this to keep it for another day. False when
// the time could not be set.
bool touchAccessTime(const std::filesystem::path& path);

}  // namespace plimo
