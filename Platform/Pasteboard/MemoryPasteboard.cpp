/*
 * Keeps the items, the change count and the refusal flag behind one mutex that each method holds
 * throughout, so a reader copies the list as it stands between two writes.
 */
#include "Platform/Pasteboard/MemoryPasteboard.hpp"

namespace plimo {

int MemoryPasteboard::clearContents() {
    MutexLock lock(mutex_);
    items_.clear();
    return ++changeCount_;
}

bool MemoryPasteboard::writeItems(std::vector<PasteboardItem> items) {
    MutexLock lock(mutex_);
    if (refusesWrites_) {
        return false;
    }
    // Appending leaves changeCount_ alone; clearContents() raises it.
    items_.insert(items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return true;
}

std::vector<PasteboardItem> MemoryPasteboard::items() const {
    MutexLock lock(mutex_);
    return items_;
}

int MemoryPasteboard::changeCount() const {
    MutexLock lock(mutex_);
    return changeCount_;
}

void MemoryPasteboard::setRefusesWrites(bool refuses) {
    MutexLock lock(mutex_);
    refusesWrites_ = refuses;
}

}  // namespace plimo
