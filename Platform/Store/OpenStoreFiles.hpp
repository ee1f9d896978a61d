// Which store files this process has open. A store counts from its open until its
// last connection closed, which is when its last owner let it go: its last context
// gone, maybe on another thread (the one that ended the last task holding its
// session) or with a block still queued for it. The files of an open store must not
// be removed or replaced: its close would remove the "-wal" and "-shm" of whatever
// then lies at the path.
#pragma once

#include <filesystem>

namespace plimo {

// Whether a store of this process has the file at `path` open. Any thread; a
// caller that waits for the close lets the main queue run meanwhile, where the
// blocks that hold a session's main context run.
bool isStoreFileOpen(const std::filesystem::path& path);

}  // namespace plimo
