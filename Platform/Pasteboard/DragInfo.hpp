// A drag as the framework sees it: a number that stays the same for every event of
// one drag and differs from every other drag, and the drag's pasteboard. The
// application's adapter numbers the drags of its toolkit (which has no such
// number) as they begin; tests use MemoryDrag.
#pragma once

#include <cstdint>

namespace plimo {

class Pasteboard;

// Lives where the toolkit delivers drag events (the main thread).
class DragInfo {
public:
    virtual ~DragInfo() = default;

    // The same for every event of one drag; different for every other drag.
    virtual std::int64_t identity() const = 0;
    // The pasteboard that carries the dragged content.
    virtual const Pasteboard& pasteboard() const = 0;

protected:
    DragInfo() = default;
    DragInfo(const DragInfo&) = default;
    DragInfo& operator=(const DragInfo&) = default;
};

}  // namespace plimo
