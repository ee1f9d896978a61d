#include "PlimoCore/Utilities/VQCache.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Dispatch/DispatchGroup.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Files/FileFlushBatch.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Utilities/MemoryCache.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

// A cache holds pictures and files of the user's library: what it makes is the
// user's alone, folders 0700 and files 0600.
constexpr fs::perms kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

// Makes the folder that the key's file goes into (the root itself without a
// key). A failure is left for the write that follows to report.
void createDirectoryIfNeeded(const fs::path& root, const std::string* key) {
    std::error_code ignored;
    createPrivateDirectories(key != nullptr ? (root / *key).parent_path() : root, ignored);
}

std::size_t costOf(const VQCache::Object& object, const std::optional<VQCache::Bytes>& bytes) {
    if (const auto* own = std::any_cast<VQCache::Bytes>(&object)) {
        return own->size();
    }
    return bytes ? bytes->size() : 0;
}

// Marks the file as used now, for the disk budget's order. Explicit, because
// mounts with relatime or noatime do not record plain reads.
void touchAccessTime(const fs::path& path) {
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Removes the least recently used files below `root` until the rest take at most
// `budget` bytes; `keep`, the file just written, always stays. Failures leave
// files in place.
void trimToBudget(const fs::path& root, std::size_t budget, const fs::path& keep) {
    struct Entry {
        fs::path path;
        std::uintmax_t size;
        timespec used;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        total += static_cast<std::uintmax_t>(info.st_size);
        entries.push_back({it->path(), static_cast<std::uintmax_t>(info.st_size), info.st_atim});
    }
    if (total <= budget) {
        return;
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.used.tv_sec != b.used.tv_sec) {
            return a.used.tv_sec < b.used.tv_sec;
        }
        return a.used.tv_nsec < b.used.tv_nsec;
    });
    for (const Entry& entry : entries) {
        if (total <= budget) {
            break;
        }
        if (entry.path == keep) {
            continue;
        }
        std::error_code ignored;
        if (fs::remove(entry.path, ignored)) {
            total -= entry.size;
        }
    }
}

}  // namespace

struct VQCache::Impl {
    explicit Impl(std::optional<fs::path> root, std::size_t memoryBudget)
        : memory(memoryBudget),
          writeQueue(DispatchQueue::make("VQCache", DispatchQueue::Kind::concurrent, kMaxConcurrentWrites)),
          diskPath(std::move(root)) {}

    std::optional<fs::path> root() const {
        MutexLock lock(mutex);
        return diskPath;
    }

    // Writes with `write`, which throws std::filesystem::filesystem_error; turns a
    // failure into fileWriteError whose text says what failed, for the caller to log.
    template <typename Write>
    void writeSynchronously(const std::string& key, Write&& write) {
        if (!isValidKey(key)) {
            throw std::system_error(make_error_code(InternalError::fileWriteError), "invalid cache key");
        }
        const std::optional<fs::path> folder = root();
        if (!folder) {
            return;
        }
        createDirectoryIfNeeded(*folder, &key);
        try {
            write(*folder / key);
        } catch (const fs::filesystem_error& error) {
            // The file error stays nested in it: a full disk is told from other failures.
            std::throw_with_nested(std::system_error(make_error_code(InternalError::fileWriteError), error.what()));
        }
        // A memory entry would now answer reads with the contents just replaced.
        memory.remove(key);
        trimDisk(*folder, *folder / key);
    }

    void trimDisk(const fs::path& folder, const fs::path& written) {
        const std::size_t budget = diskBudget.load();
        if (budget == 0) {
            return;
        }
        // One trim at a time: two at once would both count files the other removes.
        MutexLock lock(trimMutex);
        trimToBudget(folder, budget, written);
    }

    MemoryCache memory;
    std::atomic<bool> clearToTrash{false};
    std::atomic<std::size_t> diskBudget{0};
    Mutex trimMutex;
    const std::shared_ptr<DispatchQueue> writeQueue;
    DispatchGroup writes;  // the background writes in flight

    mutable Mutex mutex;
    std::optional<fs::path> diskPath PLIMO_GUARDED_BY(mutex);
    SerializationBlock serializationBlock PLIMO_GUARDED_BY(mutex);
    WriteFailureHandler writeFailureHandler PLIMO_GUARDED_BY(mutex);
    DeserializationBlock deserializationBlock PLIMO_GUARDED_BY(mutex);
};

VQCache::VQCache(std::optional<fs::path> diskPath, std::size_t memoryBudget)
    : impl_(std::make_unique<Impl>(std::move(diskPath), memoryBudget)) {}

VQCache::~VQCache() = default;

std::optional<fs::path> VQCache::diskPath() const { return impl_->root(); }

void VQCache::setDiskPath(std::optional<fs::path> diskPath) {
    {
        MutexLock lock(impl_->mutex);
        impl_->diskPath = diskPath;
    }
    if (diskPath) {
        createDirectoryIfNeeded(*diskPath, nullptr);
    }
}

void VQCache::setSerializationBlock(SerializationBlock block) {
    MutexLock lock(impl_->mutex);
    impl_->serializationBlock = std::move(block);
}

void VQCache::setWriteFailureHandler(WriteFailureHandler handler) {
    MutexLock lock(impl_->mutex);
    impl_->writeFailureHandler = std::move(handler);
}

void VQCache::setDeserializationBlock(DeserializationBlock block) {
    MutexLock lock(impl_->mutex);
    impl_->deserializationBlock = std::move(block);
}

bool VQCache::clearToTrash() const { return impl_->clearToTrash.load(); }
void VQCache::setClearToTrash(bool clearToTrash) { impl_->clearToTrash.store(clearToTrash); }

std::size_t VQCache::memoryBudget() const { return impl_->memory.budget(); }
void VQCache::setMemoryBudget(std::size_t budget) { impl_->memory.setBudget(budget); }

std::size_t VQCache::diskBudget() const { return impl_->diskBudget.load(); }
void VQCache::setDiskBudget(std::size_t budget) { impl_->diskBudget.store(budget); }

std::optional<VQCache::Object> VQCache::memoryObject(const std::string& key) const {
    if (!isValidKey(key)) {
        return std::nullopt;
    }
    if (const std::shared_ptr<const std::any> entry = impl_->memory.get(key)) {
        return *entry;
    }
    return std::nullopt;
}

void VQCache::setMemoryObject(Object object, const std::string& key, std::size_t cost) {
    if (isValidKey(key)) {
        impl_->memory.set(key, std::move(object), cost);
    }
}

void VQCache::setData(std::span<const std::uint8_t> bytes, const std::string& key, FileFlushBatch* flushLater) {
    impl_->writeSynchronously(
        key, [&](const fs::path& path) { writeFileAtomically(path, bytes, kPrivateFile, flushLater); });
}

void VQCache::setData(const fs::path& from, const std::string& key, bool move, FileFlushBatch* flushLater) {
    impl_->writeSynchronously(key, [&](const fs::path& path) {
        if (!move) {
            copyFileAtomically(from, path, flushLater);
            return;
        }
        if (flushLater != nullptr) {
            flushLater->watch(path.parent_path());
        }
        moveFile(from, path);
        if (flushLater != nullptr) {
            flushLater->add(path);
        }
    });
}

void VQCache::addData(const fs::path& from, const std::string& key, FileFlushBatch& flushLater) {
    impl_->writeSynchronously(key, [&](const fs::path& path) { copyNewFile(from, path, flushLater); });
}

bool VQCache::setObject(Object object, const std::string& key, bool inMemory) {
    if (!isValidKey(key)) {
        return false;
    }
    SerializationBlock serialize;
    WriteFailureHandler failed;
    std::optional<fs::path> folder;
    {
        MutexLock lock(impl_->mutex);
        serialize = impl_->serializationBlock;
        failed = impl_->writeFailureHandler;
        folder = impl_->diskPath;
    }
    std::optional<Bytes> bytes = serialize ? serialize(object) : std::nullopt;
    if (!bytes) {
        if (const auto* own = std::any_cast<Bytes>(&object)) {
            bytes = *own;
        }
    }
    if (inMemory) {
        const std::size_t cost = costOf(object, bytes);
        impl_->memory.set(key, std::move(object), cost);
    }
    if (!bytes || !folder) {
        return true;
    }
    // The block owns everything it needs and nothing of the cache, so a write
    // lands even when the cache goes first.
    // The budget is read now for the same reason.
    impl_->writes.async(*impl_->writeQueue, [bytes = std::move(*bytes), key, folder = std::move(*folder),
                                             budget = impl_->diskBudget.load(), failed = std::move(failed)] {
        createDirectoryIfNeeded(folder, &key);
        const fs::path path = folder / key;
        try {
            writeFileAtomically(path, bytes, kPrivateFile);
            if (budget != 0) {
                trimToBudget(folder, budget, path);
            }
        } catch (const fs::filesystem_error& error) {
            if (failed) {
                failed(path, error.what());
            }
        }
    });
    return true;
}

std::optional<VQCache::Bytes> VQCache::data(const std::string& key) const {
    if (!isValidKey(key)) {
        return std::nullopt;
    }
    if (const std::shared_ptr<const std::any> entry = impl_->memory.get(key)) {
        if (const auto* bytes = std::any_cast<Bytes>(entry.get())) {
            return *bytes;
        }
    }
    const std::optional<fs::path> folder = impl_->root();
    if (!folder) {
        return std::nullopt;
    }
    std::error_code error;
    Bytes bytes = readFile(*folder / key, error);
    if (error) {
        return std::nullopt;
    }
    if (impl_->diskBudget.load() != 0) {
        touchAccessTime(*folder / key);
    }
    return bytes;
}

std::optional<VQCache::Object> VQCache::object(const std::string& key, bool inMemory) {
    if (!isValidKey(key)) {
        return std::nullopt;
    }
    if (const std::shared_ptr<const std::any> entry = impl_->memory.get(key)) {
        return *entry;
    }
    std::optional<Bytes> bytes = data(key);
    if (!bytes) {
        return std::nullopt;
    }
    DeserializationBlock deserialize;
    {
        MutexLock lock(impl_->mutex);
        deserialize = impl_->deserializationBlock;
    }
    std::optional<Object> value = deserialize ? deserialize(*bytes) : std::nullopt;
    const std::size_t cost = bytes->size();
    if (!value) {
        value = std::move(*bytes);
    }
    if (inMemory) {
        impl_->memory.set(key, *value, cost);
    }
    return value;
}

void VQCache::remove(const std::string& key, const std::string& trashName) {
    if (!isValidKey(key)) {
        return;  // could name nothing of ours
    }
    impl_->memory.remove(key);
    const std::optional<fs::path> folder = impl_->root();
    if (!folder) {
        return;
    }
    // A missing file or an unavailable Trash leaves nothing to do about it: the
    // key's entry is gone from memory, and a file that stays is still valid.
    const fs::path path = *folder / key;
    if (clearToTrash()) {
        try {
            moveToTrash(path, trashName);
        } catch (const fs::filesystem_error&) {
        }
    } else {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

void VQCache::clear(bool memory, bool disk) {
    if (memory) {
        impl_->memory.removeAll();
    }
    const std::optional<fs::path> folder = impl_->root();
    if (disk && folder) {
        std::error_code ignored;  // whatever could not be deleted stays; the folder is made again below
        fs::remove_all(*folder, ignored);
        createDirectoryIfNeeded(*folder, nullptr);
    }
}

void VQCache::waitForBackgroundWrites() { impl_->writes.wait(); }

// With these checks the key's path stays below the folder by construction: no
// component can climb out, and the key cannot restart from the root.
bool VQCache::isValidKey(std::string_view key) {
    if (isBlank(key) || key.front() == '/' || key.find('\0') != std::string_view::npos ||
        key.find('\\') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find('/', start), key.size());
        const std::string_view component = key.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace plimo
