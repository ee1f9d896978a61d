// The download of one object's design data during a pull: a job that asks the
// local API for the asset's file ("/v1/asset/<uuid>?type=SKETCH"), reads on the
// download's worker the file the reply names, when it is a regular file of the
// user within the size limit, and gives the bytes to the object on the main
// thread. Without data the object keeps none.
#pragma once

#include <memory>
#include <optional>

#include "SKPlimoPlugin/Core/SKPDownloads.hpp"

namespace skp {

class SKPSyncObject;

struct SKPDataFetchOperation {
    // The job for `object`, which it holds weakly (its session keeps it alive);
    // none when the object names no asset.
    static std::optional<DownloadJob> jobFor(const std::shared_ptr<SKPSyncObject>& object);
};

}  // namespace skp
