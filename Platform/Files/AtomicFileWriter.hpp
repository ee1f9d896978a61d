// Replaces a file as one step: readers and crashes see either the old contents
// or the new, never a mix, and a failed write leaves the old file as it was.
//
// The bytes go to a hidden temporary file (a random name beginning with a dot and
// the target's name) in the target's own folder (so the final
// rename never crosses file systems); commit() flushes them to the disk and renames
// the temporary file over the target. Nothing is deleted before that rename.
//
// With a FileFlushBatch the writer defers durability: commit() renames the file
// into place without flushing it or its folder and records it in the batch, whose
// single flush() makes it durable later (see FileFlushBatch for when that is safe).
//
// One writer belongs to one thread at a time. Two writers of the same target may
// run side by side: each commit replaces the file whole, the last one wins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace plimo {

class FileFlushBatch;

class AtomicFileWriter {
public:
    // Creates the temporary file beside `target`. The target's folder must exist.
    // With `mode`, the file gets exactly those permissions, new or replacing another,
    // and has them from its creation on (a file of secrets is never readable by
    // others, not even half-written). Throws std::filesystem::filesystem_error when
    // the file cannot be created. With `flushLater`, which must outlive the writer,
    // the commit leaves the flush to that batch.
    explicit AtomicFileWriter(std::filesystem::path target, std::optional<std::filesystem::perms> mode = std::nullopt,
                              FileFlushBatch* flushLater = nullptr);

    // Removes the temporary file unless commit() succeeded.
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends `bytes`. Throws std::filesystem::filesystem_error on any failure,
    // a full disk included; the writer is then discarded.
    // Requires: neither commit() nor discard() was called.
    void write(std::span<const std::uint8_t> bytes);
    void write(std::span<const char> bytes);

    // Flushes the bytes to the disk (unless a batch flushes them later) and renames
    // the temporary file over the target.
    // Without a mode, a new file gets the permissions the process's umask allows and
    // an existing regular file keeps its own. A symbolic link at the target is replaced, never
    // followed. Throws std::filesystem::filesystem_error on failure, after which
    // the temporary file is gone and the target is untouched.
    // Requires: neither commit() nor discard() was called.
    void commit();

    // As commit(), but puts the file in place only when nothing is at the target:
    // an existing file, folder or link there is kept and the commit throws with
    // std::errc::file_exists. The check and the move are one step, so a file that
    // appears meanwhile is never replaced either.
    // Requires: neither commit() nor discard() was called.
    void commitWithoutReplacing();

    // Removes the temporary file; the target is untouched. Safe to call twice.
    void discard() noexcept;

    const std::filesystem::path& target() const { return target_; }

private:
    // Flushes (unless deferred) and closes the temporary file; throws (the file
    // gone) on failure.
    void finishWriting();
    // Makes the file at the target durable now, or records it in the batch.
    void makeDurable() const;
    // Makes the rename durable; a failure only weakens durability and is ignored.
    void syncFolder() const;
    void fail(int error, const char* what);

    const std::filesystem::path target_;
    const std::optional<std::filesystem::perms> mode_;
    FileFlushBatch* const flushLater_;
    std::filesystem::path temporary_;
    int fd_ = -1;  // -1 once committed or discarded
};

}  // namespace plimo
