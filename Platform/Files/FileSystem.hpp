// File operations that the standard library lacks or gets wrong for us: whole-file
// reads, writes that never destroy the old file, moves across file systems, the
// user's Trash and file-type detection by content.
//
// Every function may be called from any thread. Failures throw
// std::filesystem::filesystem_error carrying the path and the system's error code,
// except where a form taking a std::error_code is offered.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <sys/stat.h>

namespace plimo {

class FileFlushBatch;

// The whole contents of the file at `path` (symbolic links followed).
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
// The same, without throwing: on failure `error` is set and the result is empty.
// A missing file gives std::errc::no_such_file_or_directory.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path, std::error_code& error);
// The same, with the status of the file that was read (links followed) in
// `status`, for a caller that trusts a file only when no one else can change it.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path, std::error_code& error, struct stat& status);
// The bytes of the file at `path` as a string, or none when it cannot be opened
// or read.
std::optional<std::string> readFileAsString(const std::filesystem::path& path);
// Reads the file at `path` into `bytes` after its first `offset` bytes, which
// stay; the rest of `bytes` is overwritten, not cleared first, so a buffer reused
// for files of a like size is neither zero-filled again nor moved. Leaves room for
// `headroom` more bytes. False when the file cannot be opened or read; `bytes`
// then holds its first `offset` bytes (at most) and nothing else.
// Requires: offset <= bytes.size().
bool readFileInto(const std::filesystem::path& path, std::string& bytes, std::size_t offset, std::size_t headroom = 0);
// The same, read at most `pieceBytes` at a time, calling `onPiece` after each read
// with the end of the bytes read so far: a caller that looks at each piece there
// finds it still in the processor's caches, which a large file as a whole is not.
bool readFileInto(const std::filesystem::path& path, std::string& bytes, std::size_t offset, std::size_t headroom,
                  std::size_t pieceBytes, const std::function<void(std::size_t end)>& onPiece);

// Writes all of `bytes` to the open file `fd`, going on after interrupted and
// partial writes. False with errno set when a write fails or makes no progress.
bool writeAll(int fd, std::span<const std::uint8_t> bytes);
inline bool writeAll(int fd, std::string_view bytes) {
    return writeAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Throws std::filesystem::filesystem_error for the system error `error` (an errno
// value) of the operation `what` on `path`.
[[noreturn]] void throwFileError(int error, const char* what, const std::filesystem::path& path);

// Replaces the file at `path` with `bytes` as one step (see AtomicFileWriter):
// the old file, if any, is never deleted first, and a failed write leaves it whole
// and leaves no temporary file behind. The folder must exist. With `mode` the file
// has exactly those permissions, whether it is new or replaces another. With
// `flushLater` the file is flushed by that batch rather than now.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt,
                         FileFlushBatch* flushLater = nullptr);
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt,
                         FileFlushBatch* flushLater = nullptr);

// Copies the contents of the file `source` to `target` as writeFileAtomically()
// does. `source` is untouched whatever happens.
void copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        FileFlushBatch* flushLater = nullptr);

// Copies `source` to the new file `target`, straight into place and without a
// flush: `flushLater` makes it durable with the rest of its batch. Only for a name
// that nothing reads or names until then (a fresh key, say), since a reader could
// see the file half-written. Throws with std::errc::file_exists when something is
// at `target`, which is then kept; any other failure leaves no file at `target`.
void copyNewFile(const std::filesystem::path& source, const std::filesystem::path& target, FileFlushBatch& flushLater);

// Copies `source` to `target` as copyFileAtomically() does, but only when nothing
// is at `target`: an existing file, folder or link there is kept, and the call
// throws with std::errc::file_exists. A failed copy leaves no file at `target`.
void copyFileWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves `source` to `target`, replacing whatever file is there in one step. Within
// one file system this is a rename; across file systems the contents are copied
// as copyFileAtomically() does and `source` is then removed (if only that removal
// fails, the move counts as done: `target` holds the file, `source` stays).
// On failure `target` is untouched.
void moveFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Makes `folder` and its missing parents, each folder it makes private to the user
// (mode 0700); folders already there keep their modes. Sets `error` on failure.
void createPrivateDirectories(const std::filesystem::path& folder, std::error_code& error);

// Flushes the file or folder at `path` to the disk: its contents, or for a folder
// the names in it (so a file created or renamed into it stays after a power loss).
void flushToDisk(const std::filesystem::path& path);

// Sets the last access time of the file at `path` (links followed) to `when`,
// leaving its modification time as it was: marks a file as recently used without
// making it look newer than it is.
void setAccessTime(const std::filesystem::path& path,
                   std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// Moves the file or folder at `path` to the user's Trash (the freedesktop.org
// Trash, through GIO), from where the user can restore it. A symbolic link is
// trashed itself, not its target. Throws when there is nothing at `path` or the
// Trash cannot take it (for example a file system without a Trash folder).
void moveToTrash(const std::filesystem::path& path);
// As moveToTrash(path), the entry showing in the Trash as `name` (one plain
// file-name component, say "Logo.png") rather than under its own name, which the
// user may not know it by; an empty or unusable `name` keeps its own. The entry is
// renamed inside a new folder beside it first (one file system, so nothing is
// copied); on failure it is back at `path` and the error is thrown.
void moveToTrash(const std::filesystem::path& path, const std::string& name);

// Swaps the entries at `a` and `b` (files or whole folders, in one file system) as
// one step: each name then holds what the other held, and no moment sees either
// name missing. Both must exist.
void exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b);

// The media type of some contents, as the shared MIME database (through GIO)
// reads it from their first bytes, with a file name as a hint.
struct ContentTypeGuess {
    std::string mimeType;      // "image/png"; "application/octet-stream" when nothing matched
    bool isUncertain = false;  // the bytes did not settle it (the name alone, or nothing, decided)
};

// Guesses from `head` (the first bytes of the contents; a few kilobytes settle
// every type the database knows by content) and `nameHint` (a file name or path,
// or empty), contents winning over the name when they disagree.
ContentTypeGuess guessContentType(std::span<const std::uint8_t> head, std::string_view nameHint = {});

// Guesses for the file at `path`, reading its first bytes and using its name as
// the hint. A file that cannot be read is guessed from its name alone (uncertain).
ContentTypeGuess guessContentType(const std::filesystem::path& path);

// Whether a write failed for want of room: a full disk (ENOSPC), a full quota
// (EDQUOT) or the process's limit on file sizes (EFBIG), which tests set to stand
// for a full disk. `error` is an errno value or a std::error_code from a file call.
bool isDiskFullError(int error);
bool isDiskFullError(const std::error_code& error);

// Whether the process whose id is the decimal `processID` (as a temporary file's
// name carries its writer's id) has ended, so that what it left may go. False when
// the text is no process id, or a process with that id runs (the writer, or one
// that took its id since).
bool processHasEnded(std::string_view processID);

}  // namespace plimo
