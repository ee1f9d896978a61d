// A pasteboard held in memory, for tests and for work that must not touch the
// user's clipboard.
#pragma once

#include "Platform/Pasteboard/Pasteboard.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {

// Any thread; the contents are guarded by mutex_.
class MemoryPasteboard final : public Pasteboard {
public:
    MemoryPasteboard() = default;
    MemoryPasteboard(const MemoryPasteboard&) = delete;
    MemoryPasteboard& operator=(const MemoryPasteboard&) = delete;

    int clearContents() override;
    [[nodiscard]] bool writeItems(std::vector<PasteboardItem> items) override;
    std::vector<PasteboardItem> items() const override;
    int changeCount() const override;

    // While set, writeItems() refuses every write, as a clipboard that another
    // program holds may.
    void setRefusesWrites(bool refuses);

private:
    mutable Mutex mutex_;
    std::vector<PasteboardItem> items_ PLIMO_GUARDED_BY(mutex_);
    int changeCount_ PLIMO_GUARDED_BY(mutex_) = 0;
    bool refusesWrites_ PLIMO_GUARDED_BY(mutex_) = false;
};

}  // namespace plimo
