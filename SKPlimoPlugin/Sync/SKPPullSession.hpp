// A pull of the connected kit's version ("sync") or of kit items pasted into the
// document ("paste"): fetches the assets ("/sk1/assets/fetch"), fills the diff in
// the pull direction once the script half added the document's matching
// objects, and downloads the chosen assets' design data, at most five at a time.
// Objects whose data did not arrive leave objectsToAdd (and the counts) and are
// reported by missingData(). Main thread; a session dropped during its downloads
// cancels them.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "SKPlimoPlugin/Sync/SKPDataFetchOperation.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"

namespace skp {

class SKPPullSession;

class SKPPullSessionDelegate {
public:
    virtual ~SKPPullSessionDelegate() = default;
    virtual void pullSessionDidFail(SKPPullSession& session, const SKPError& error) = 0;
    virtual void pullSessionDidFetchAssets(SKPPullSession& session) = 0;
};

inline constexpr std::size_t kMaxConcurrentDataFetches = 5;

class SKPPullSession : public SKPSession {
public:
    SKPPullSession(std::string method, const std::shared_ptr<SKPStorage>& storage);
    ~SKPPullSession() override;

    bool isPull() const override { return true; }
    void setDelegate(std::weak_ptr<SKPPullSessionDelegate> delegate) { delegate_ = std::move(delegate); }

    // Every asset of the kit's selected version (else its "use_version").
    void fetchAssetsInKit(const SKPKit& kit, const DataRequestSender& send);
    // The assets [{"uuid", "version"}] pasted from Plimo.
    void fetchAssets(const nlohmann::json& assets, const DataRequestSender& send);
    // Places every object once the document's side was added.
    void populateDiff();
    // Reverts become updates (resolution 1): pasted items overwrite local changes.
    void moverRevertsToUpdates();
    // Updates become up to date (resolution 1).
    void updateForDirectInserts();

    // Downloads the data of every object to add that has none yet (colours need
    // none), then calls `completion` once, on the main thread. REQUIRES:
    // commitResolutions() ran.
    void fetchDataForObjects(const DownloadStarter& download, std::function<void()> completion);
    // The list fetchAssets() asked for.
    const nlohmann::json& requestedAssets() const { return requestedAssets_; }
    // Kit masters that a paste's layers use and the document lacks, found in the
    // kit: they join the objects to add (with resolution 1), for their data to be
    // fetched; the document takes only those a pasted layer turns out to use.
    void addLookedUpMasters(SyncObjectList masters);
    bool isLookedUpMaster(const SKPSyncObject& object) const;
    // A paste's object to place as an instance when nothing else is to be added.
    const std::shared_ptr<SKPSyncObject>& sharedObjectToAdd() const { return sharedObjectToAdd_; }
    void setSharedObjectToAdd(std::shared_ptr<SKPSyncObject> object) { sharedObjectToAdd_ = std::move(object); }

    // The objects to add whose data did not arrive (taken out of objectsToAdd).
    const SyncObjectList& missingData() const { return missingData_; }

private:
    void fetch(nlohmann::json body, const DataRequestSender& send);
    void didFinishFetches();

    std::weak_ptr<SKPPullSessionDelegate> delegate_;
    std::function<void()> fetchCompletion_;
    std::shared_ptr<SKPDownloads> downloads_;
    SyncObjectList missingData_;
    std::shared_ptr<SKPSyncObject> sharedObjectToAdd_;
    nlohmann::json requestedAssets_ = nlohmann::json::array();
    std::set<const SKPSyncObject*> lookedUpMasters_;
};

}  // namespace skp
