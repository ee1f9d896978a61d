// Files written without a flush of their own, made durable together by one flush.
//
// A creation that writes many new files (an import of a folder, say) would pay a
// flush of each file and of its folder per file. Instead its writers put each file
// in place unflushed and record it here (see AtomicFileWriter), and the creation
// calls flush() once, before it saves the store that names the files: one flush of
// each file system the files lie on (syncfs(2)), which also makes their names in
// their folders durable. Until then a crash may lose or truncate these files, so
// only files that nothing stored names yet belong in a batch.
//
// One batch belongs to one thread at a time.
#pragma once

#include <filesystem>
#include <map>
#include <vector>

namespace plimo {

class FileFlushBatch {
public:
    FileFlushBatch() = default;
    // Closes the folders it watches; the files stay, flushed or not.
    ~FileFlushBatch();
    FileFlushBatch(const FileFlushBatch&) = delete;
    FileFlushBatch& operator=(const FileFlushBatch&) = delete;

    // Watches `folder` from now on, before any file is written there: a failed
    // write-back of the folder's file system after this moment fails flush(). A
    // folder that cannot be opened fails flush() too.
    void watch(const std::filesystem::path& folder);

    // Records `file`, just put in place without a flush, and watches its folder.
    void add(const std::filesystem::path& file);

    // Flushes the file system of every watched folder once. Throws
    // std::filesystem::filesystem_error when a flush fails or reports a write-back
    // error since its folder was watched: the recorded files may then be lost by a
    // crash and must not be named by a save. The records stay either way.
    void flush();

    // Removes every recorded file (those already gone are skipped) and forgets them.
    void removeFiles() noexcept;

    const std::vector<std::filesystem::path>& files() const { return files_; }

    // How flush() flushes the file system of a folder's open descriptor: returns 0,
    // or an errno value. syncfs(2) unless a test puts a failing one in its place;
    // nullptr restores it. Set while no batch flushes.
    using FlushCall = int (*)(int folderDescriptor);
    static void setFlushCall(FlushCall call);

private:
    std::vector<std::filesystem::path> files_;
    // The watched folders with their open descriptors (-1 when one could not be
    // opened, with the error in folderErrors_).
    std::map<std::filesystem::path, int> folders_;
    std::map<std::filesystem::path, int> folderErrors_;
};

}  // namespace plimo
