// A drag as the framework sees it (DragInfo) over Qt's drag events: the drop's mime
// data as a read-only pasteboard, and a number for the drag. Qt gives drags no
// number, so whoever receives a drag's events takes a new one with
// nextIdentity() when the drag enters and keeps it until it leaves or drops.
// GUI thread only.
#pragma once

#include <cstdint>

#include "Platform/Pasteboard/DragInfo.hpp"
#include "PlimoApp/Pasteboard/MimeDataPasteboard.hpp"

class QMimeData;

namespace plimo::app {

class QtDragInfo final : public DragInfo {
public:
    QtDragInfo(const QMimeData* data, std::int64_t identity) : pasteboard_(data), identity_(identity) {}
    QtDragInfo(const QtDragInfo&) = delete;
    QtDragInfo& operator=(const QtDragInfo&) = delete;

    // A number no earlier drag of this process was given.
    static std::int64_t nextIdentity();

    std::int64_t identity() const override { return identity_; }
    const Pasteboard& pasteboard() const override { return pasteboard_; }

private:
    MimeDataPasteboard pasteboard_;
    const std::int64_t identity_;
};

}  // namespace plimo::app
