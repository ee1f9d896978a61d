// Writing a whole file so that readers see either the old contents or the new,
// never a mix: the bytes go to a temporary file in the same folder, are flushed to
// disk, and the temporary file then replaces the old one in one rename.
#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace plimo {

// Replaces `path` with `contents`, creating the file (with `mode`, before the
// umask) and its missing parent folders. Throws std::system_error when anything
// fails; the old file is then left as it was and no temporary file remains.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode = 0644);

}  // namespace plimo
