/*
 * Keeps one descriptor per watched folder and flushes through it, one call per folder. Watching
 * comes before the writes, adding a file once it is in place, and flushing after that; removing
 * the recorded files undoes a batch that is given up.
 */
#include "Platform/Files/FileFlushBatch.hpp"

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "Platform/Files/FileSystem.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

int flushFileSystem(int folderDescriptor) { return ::syncfs(folderDescriptor) == 0 ? 0 : errno; }

std::atomic<FileFlushBatch::FlushCall> flushCall{&flushFileSystem};

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

}  // namespace

FileFlushBatch::~FileFlushBatch() {
    for (const auto& [folder, descriptor] : folders_) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

void FileFlushBatch::watch(const fs::path& folder) {
    // A descriptor opened later would miss earlier write-back errors, so the first one stays.
    if (folders_.contains(folder)) {
        return;
    }
    // The descriptor remembers the file system's write-back errors from its opening
    // on, which is why it is opened before the files are written rather than at the flush.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folders_.emplace(folder, descriptor);
    if (descriptor < 0) {
        folderErrors_.emplace(folder, errno);
    }
}

void FileFlushBatch::add(const fs::path& file) {
    watch(folderOf(file));
    files_.push_back(file);
}

void FileFlushBatch::flush() {
    const FlushCall call = flushCall.load();
    for (const auto& [folder, descriptor] : folders_) {
        // watch() stores an error for each folder it could not open, so at() finds one whenever
        // the descriptor is negative. The first failure throws, and the folders after it are not
        // flushed.
        const int error = descriptor >= 0 ? call(descriptor) : folderErrors_.at(folder);
        if (error != 0) {
            throwFileError(error, "cannot flush", folder);
        }
    }
}

void FileFlushBatch::removeFiles() noexcept {
    for (const fs::path& file : files_) {
        // The error_code overload keeps a failed removal from throwing out of a noexcept function;
        // the record is dropped all the same.
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    files_.clear();
}

void FileFlushBatch::setFlushCall(FlushCall call) { flushCall.store(call != nullptr ? call : &flushFileSystem); }

}  // namespace plimo
