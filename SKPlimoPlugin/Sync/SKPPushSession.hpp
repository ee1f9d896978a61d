// A push (method "push" for a selection, "sync" for everything) or a copy to
// Plimo ("clipboard"): asks Plimo to compare the document's objects with the
// connected kit ("/sk1/assets/populate"), fills the diff from the reply, and
// gives the session a private batch folder for the objects' bundles.
// Main thread (see SKPSession).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/SKPError.hpp"
#include "SKPlimoPlugin/Sync/SKPSession.hpp"

namespace skp {

class SKPPushSession;

// Sends one request to the local API; the completion runs once on the main thread,
// given the result to keep (SKPManager::makeDataRequest has this shape).
using DataRequestSender = std::function<void(
    const std::string& method, const std::string& path, std::optional<nlohmann::json> body,
    std::function<void(std::optional<nlohmann::json> result, const std::optional<SKPError>& error)>)>;

class SKPPushSessionDelegate {
public:
    virtual ~SKPPushSessionDelegate() = default;
    virtual void pushSessionDidFail(SKPPushSession& session, const SKPError& error) = 0;
    virtual void pushSessionDidPopulateDiff(SKPPushSession& session, SKPDiff& diff) = 0;
};

class SKPPushSession : public SKPSession {
public:
    SKPPushSession(std::string method, const std::shared_ptr<SKPStorage>& storage);
    ~SKPPushSession() override;

    void setDelegate(std::weak_ptr<SKPPushSessionDelegate> delegate) { delegate_ = std::move(delegate); }

    // Also numbers the object in the document's order (1 for the first).
    void addSyncObject(std::shared_ptr<SKPSyncObject> object) override;
    // Every object's document record, in the order added.
    nlohmann::json comparisonData() const;
    // The populate request's body.
    nlohmann::json comparisonRequest() const;
    // Sends the comparison; the delegate hears the outcome.
    void fetchPlimoData(const DataRequestSender& send);
    // Fills the diff from the reply's {"sync_id", "plimo"} entries.
    void populateDiffWithResult(const nlohmann::json& objects);

    // The session's batch folder, made on first use. Throws std::runtime_error
    // when it cannot be made safely.
    const std::filesystem::path& batchPath();
    // The object's bundle folder in the batch, made anew and empty.
    std::filesystem::path prepareBundleFolder(const std::string& syncID);
    // Removes the batch folder; failures are ignored.
    void cleanup();

    // Whether the batch was posted to Plimo: marked by the toolbar's worker just
    // before it posts, read on the main thread once that worker is done.
    void markSent() { sent_ = true; }
    bool wasSent() const { return sent_; }

private:
    std::weak_ptr<SKPPushSessionDelegate> delegate_;
    std::optional<std::filesystem::path> batchPath_;
    std::atomic<bool> sent_{false};
};

}  // namespace skp
