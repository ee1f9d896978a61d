/*
 * Builds the transfer's identity; the base is initialised first, so "file_" + assetID is formed
 * before assetID is moved from.
 */
#include "PlimoCore/Sync/AssetFileTransfer.hpp"

namespace plimo {

AssetFileTransfer::AssetFileTransfer(std::string assetID, std::string fileKey, std::string scopeID,
                                     const std::shared_ptr<Session>& session)
    : FileTransfer("file_" + assetID, session),
      assetID_(std::move(assetID)),
      scopeID_(std::move(scopeID)),
      fileKey_(std::move(fileKey)) {}

}  // namespace plimo
