// A small two-level cache: objects in memory in front of a folder of files, both
// addressed by a string key.
//
// The key is the file's path relative to the folder (`diskPath`): the file of key K
// is always diskPath / K, so other components may build that path themselves. A key
// with "/" addresses a file in a subfolder, made on demand. Keys are checked on
// every operation (see isValidKey()): a key that could name anything but a file
// below the folder fails a write, reads as absent and is ignored by a removal.
//
// Writes of bytes or of whole files are synchronous, replace the key's file in one
// step (the old file is never deleted first) and throw on failure. Writes of
// objects go through the optional serialisation hook and reach the disk in the
// background, at most kMaxConcurrentWrites at a time. Reads look in memory first,
// then on disk, through the optional deserialisation hook. The memory level keeps
// what it is asked to within a budget of bytes, dropping the least recently used
// entries first. The disk level may have a budget too: past it, each write
// removes the least recently used files (by access time, which reads set).
//
// Any thread may call any member. Background writes of one key are not ordered
// among themselves or with the synchronous operations: a read right after
// setObject() may find the old file, no file or the new one, but never part of a
// file. Callers that need the new value at once keep it in memory or write it
// synchronously. The folder comes into being at the first write, clear() or change
// of diskPath, never on a read; files stay when the cache object goes.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

class FileFlushBatch;

class VQCache {
public:
    using Bytes = std::vector<std::uint8_t>;
    // An object of the memory level: Bytes, or any other value (an image, say).
    using Object = std::any;
    // Turns an object into the bytes to store; none writes nothing.
    using SerializationBlock = std::function<std::optional<Bytes>(const Object&)>;
    // Turns stored bytes back into an object; none hands out the bytes themselves.
    using DeserializationBlock = std::function<std::optional<Object>(const Bytes&)>;
    // Told of a background write that failed: the file and what went wrong. Runs on
    // the writing thread. The cache logs nothing itself: its owner decides.
    using WriteFailureHandler = std::function<void(const std::filesystem::path& file, const std::string& reason)>;

    static constexpr std::size_t kDefaultMemoryBudget = 64 * 1024 * 1024;
    static constexpr std::size_t kMaxConcurrentWrites = 10;

    // A cache over the folder `diskPath` (none: memory only). Touches no disk.
    explicit VQCache(std::optional<std::filesystem::path> diskPath, std::size_t memoryBudget = kDefaultMemoryBudget);
    // Waits for the background writes already queued: they land all the same.
    ~VQCache();

    VQCache(const VQCache&) = delete;
    VQCache& operator=(const VQCache&) = delete;

    std::optional<std::filesystem::path> diskPath() const;
    // Replaces the folder; a new folder is created if missing (a failure is
    // ignored: the next write then fails at its own step).
    void setDiskPath(std::optional<std::filesystem::path> diskPath);

    void setSerializationBlock(SerializationBlock block);
    void setDeserializationBlock(DeserializationBlock block);
    void setWriteFailureHandler(WriteFailureHandler handler);

    // When true, remove() moves a key's file to the user's Trash instead of deleting it.
    bool clearToTrash() const;
    void setClearToTrash(bool clearToTrash);

    // Bytes the memory level may hold. A lower budget evicts at once.
    std::size_t memoryBudget() const;
    void setMemoryBudget(std::size_t budget);

    // Bytes the folder's files may take (0, the default: no bound). Each write
    // that leaves more removes files, least recently read or written first, until
    // the rest fit; the file just written always stays.
    std::size_t diskBudget() const;
    void setDiskBudget(std::size_t budget);

    // The memory level alone: what it holds under the key, or none. Touches no disk.
    std::optional<Object> memoryObject(const std::string& key) const;
    // Keeps `object` in memory under the key at `cost` bytes of the memory budget;
    // writes nothing. An invalid key stores nothing.
    void setMemoryObject(Object object, const std::string& key, std::size_t cost);

    // Writes `bytes` as the key's file, replacing an earlier one in one step, and
    // forgets what memory held under the key. Without a diskPath nothing is written.
    // Throws std::system_error(InternalError::fileWriteError) for an invalid key or a failed
    // write, which leaves the earlier file as it was; its text says which, and the
    // failed write's std::filesystem::filesystem_error is nested in it. With `flushLater` the file is
    // flushed by that batch rather than now (see FileFlushBatch).
    void setData(std::span<const std::uint8_t> bytes, const std::string& key, FileFlushBatch* flushLater = nullptr);

    // As setData(bytes, key), with the contents of the file `from`: moved there when
    // `move` is true (a rename, or a copy and removal across file systems), else
    // copied. On failure `from` stays where it was.
    void setData(const std::filesystem::path& from, const std::string& key, bool move,
                 FileFlushBatch* flushLater = nullptr);

    // As setData(from, key, false, &flushLater) for a key that has no file yet and
    // that nothing reads before the batch is flushed: the copy goes straight into
    // place (see copyNewFile()). Also throws fileWriteError when the key has a file,
    // which is then kept.
    void addData(const std::filesystem::path& from, const std::string& key, FileFlushBatch& flushLater);

    // Keeps `object` in memory when `inMemory` is true, and writes its bytes (from
    // the serialisation hook, else the object itself when it is Bytes, else none)
    // as the key's file in the background. A failed background write goes to the
    // write-failure handler; the memory entry stays. An invalid key stores nothing
    // and gives false.
    bool setObject(Object object, const std::string& key, bool inMemory);

    // The key's Bytes: from memory when it holds Bytes there, else the key's file;
    // none for an invalid key or a file that is missing or unreadable. Never fills
    // the memory level. A file read counts as a use for the disk budget.
    std::optional<Bytes> data(const std::string& key) const;

    // The key's object: whatever memory holds under it, else the key's file through
    // the deserialisation hook (the Bytes themselves when there is no hook or it
    // gives none). Kept in memory when `inMemory` is true. None for an invalid key
    // or when nothing is stored.
    std::optional<Object> object(const std::string& key, bool inMemory);

    // Forgets the key in memory and removes its file (into the Trash when
    // clearToTrash is set, there named `trashName` when one is given, else by the
    // key). Nothing to remove, or a failure, is not reported.
    void remove(const std::string& key, const std::string& trashName = {});

    // Empties memory and/or the whole folder (deleted, never trashed, then made
    // again, empty). Failures are ignored.
    void clear(bool memory, bool disk);

    // Waits until every background write queued so far has landed or failed.
    void waitForBackgroundWrites();

    // A key names a file below the folder: it is not blank (white space only), not
    // absolute, has no empty, "." or ".." component, and holds no NUL or backslash.
    static bool isValidKey(std::string_view key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo
