// The transfer of one asset's file: identified as "file_" + the asset's id, with
// the space the asset belongs to, the name of its file in the asset directory
// (its file key) and how far the transfer has come.
//
// progress is written by the transfer's event thread and read anywhere (atomic).
#pragma once

#include <atomic>
#include <string>

#include "PlimoCore/Sync/FileTransfer.hpp"

namespace plimo {

class AssetFileTransfer : public FileTransfer {
public:
    // For a download the session passes the asset's file id as `fileKey`, or its id
    // when it has none.
    AssetFileTransfer(std::string assetID, std::string fileKey, std::string scopeID,
                      const std::shared_ptr<Session>& session);

    const std::string& assetID() const { return assetID_; }
    const std::string& scopeID() const { return scopeID_; }
    const std::string& fileKey() const { return fileKey_; }

    // The fraction of the file moved so far, 0 at first.
    float progress() const { return progress_.load(); }
    void setProgress(float progress) { progress_.store(progress); }

private:
    const std::string assetID_;
    const std::string scopeID_;
    const std::string fileKey_;
    std::atomic<float> progress_{0.0F};
};

}  // namespace plimo
