// A drag held in memory, for tests: a fixed identity and a pasteboard of its own
// that the test fills.
#pragma once

#include <cstdint>

#include "Platform/Pasteboard/DragInfo.hpp"
#include "Platform/Pasteboard/MemoryPasteboard.hpp"

namespace plimo {

// Any thread, as its MemoryPasteboard.
class MemoryDrag final : public DragInfo {
public:
    explicit MemoryDrag(std::int64_t identity) : identity_(identity) {}
    MemoryDrag(const MemoryDrag&) = delete;
    MemoryDrag& operator=(const MemoryDrag&) = delete;

    std::int64_t identity() const override { return identity_; }
    const Pasteboard& pasteboard() const override { return pasteboard_; }
    MemoryPasteboard& contents() { return pasteboard_; }

private:
    const std::int64_t identity_;
    MemoryPasteboard pasteboard_;
};

}  // namespace plimo
