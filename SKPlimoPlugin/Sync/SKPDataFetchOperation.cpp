#include "SKPlimoPlugin/Sync/SKPDataFetchOperation.hpp"

#include <QByteArray>
#include <QString>

#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/LocalFiles.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"

namespace skp {

void SKPDataFetchOperation::start(const DataRequestSender& send, std::function<void()> finished) {
    onFinish_ = std::move(finished);
    const auto object = object_.lock();
    if (cancelled_ || !object) {
        finish();
        return;
    }
    const auto uuid = textValue(object->plimoJSON(), "uuid");
    if (!uuid) {
        finish();
        return;
    }
    executing_ = true;
    // The id comes from a reply: encoded, it cannot change the route.
    const std::string path =
        "/v1/asset/" + QByteArray::fromStdString(*uuid).toPercentEncoding().toStdString() + "?type=SKETCH";
    send("GET", path, std::nullopt,
         [weak = weak_from_this()](const std::optional<nlohmann::json>& result, const std::optional<SKPError>&) {
             const auto self = weak.lock();
             if (!self) {
                 return;
             }
             const auto target = self->object_.lock();
             if (target && result) {
                 if (const auto url = textValue(*result, "url")) {
                     target->setPlimoArchiveData(readOwnedRegularFile(*url, kMaxArchiveFileBytes));
                 }
             }
             self->finish();
         });
}

void SKPDataFetchOperation::finish() {
    if (finished_) {
        return;
    }
    executing_ = false;
    finished_ = true;
    if (auto done = std::move(onFinish_)) {
        done();
    }
}

}  // namespace skp
