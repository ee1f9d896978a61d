/*
 * Builds the download job for one object from the "uuid" in its Plimo record; the job's two
 * callbacks first turn the reply into file bytes, then hand these to the object.
 */
#include "SKPlimoPlugin/Sync/SKPDataFetchOperation.hpp"

#include <QByteArray>

#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/LocalFiles.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"

namespace skp {

std::optional<DownloadJob> SKPDataFetchOperation::jobFor(const std::shared_ptr<SKPSyncObject>& object) {
    const auto uuid = textValue(object->plimoJSON(), "uuid");
    if (!uuid) {
        return std::nullopt;
    }
    // The id comes from a reply: encoded, it cannot change the route.
    return DownloadJob{
        "/v1/asset/" + QByteArray::fromStdString(*uuid).toPercentEncoding().toStdString() + "?type=SKETCH",
        [](const nlohmann::json& result) -> std::optional<std::string> {
            // Touches only the reply, never the object, because this step runs on a worker.
            const auto url = textValue(result, "url");
            return url ? readOwnedRegularFile(*url, kMaxArchiveFileBytes) : std::nullopt;
        },
        [weak = std::weak_ptr<SKPSyncObject>(object)](std::optional<std::string> data, const std::optional<SKPError>&) {
            // The object may be gone by now. An error is not passed on; it shows later as absent
            // archive data.
            const auto target = weak.lock();
            if (target && data) {
                target->setPlimoArchiveData(std::move(data));
            }
        }};
}

}  // namespace skp
