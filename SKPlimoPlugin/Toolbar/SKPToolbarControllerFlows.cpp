// The toolbar's sync flows: pull, paste and drop bring kit assets into the
// document; push and copy carry the document's objects into Plimo. Both go
// through a session, the script half and, when something needs a choice, the
// resolution sheet.
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <any>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SKPlimoPlugin/Core/JSONNumbers.hpp"
#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Script/SessionActions.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/LocalFiles.hpp"
#include "SKPlimoPlugin/Sync/SKPObjectBundle.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"
#include "SKPlimoPlugin/Toolbar/SKPErrorListController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPResolutionController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarController.hpp"
#include "SketchHost/API/HostAPI.hpp"
#include "SketchHost/API/Pasteboard.hpp"

namespace skp {
namespace {

// The alerts' texts open with two zero-width spaces.
const char* const kNoKitPullMessage =
    "\u200B\u200B"
    "You need to connect to a kit before you can pull from Plimo to Sketch.";
const char* const kNoKitPushMessage =
    "\u200B\u200B"
    "You need to connect to a kit before you can push from Sketch to Plimo.";
// pushAll waits at most five seconds for the kit's description.
constexpr int kPushAllAttempts = 25;
// pushAll tries at once and then after each wait. The attempts are numbered 0 to 24, so 25
// attempts have 24 waits of 200 ms between them, 4.8 seconds in total. pullAll uses the same delay
// for its single later try.
constexpr int kRetryMilliseconds = 200;
// The pause returns to the event loop, so the status text set just before can be painted before
// addPulledObjects() occupies the main thread.
constexpr int kAddToDocumentDelayMilliseconds = 50;

// With Alt held, pullAll() and pushAll() return before they show the toolbar or start anything.
bool flowAltHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::AltModifier); }

// The wire types a paste or drop may place.
bool isPlaceableType(const std::string& type) {
    // checkPasteboard() skips an item of another type and still takes the rest of the list. When
    // no item passes, it reports the paste as not its own.
    return type == "SKETCH_LAYER" || type == "SKETCH_SYMBOL" || type == "SKETCH_LAYER_STYLE" ||
           type == "SKETCH_TEXT_STYLE" || type == "COLOR";
}

// The delegate calls hand over a plain reference, but the later steps outlive the call and need
// shared ownership. The cast is unchecked, so the caller must name the session's real class, and
// the session must already be owned by a shared_ptr, or shared_from_this() throws.
template <typename Session>
std::shared_ptr<Session> sharedSession(SKPSession& session) {
    return std::static_pointer_cast<Session>(session.shared_from_this());
}

}  // namespace

// Hands the sessions' delegate calls to the controller while it lives.
struct SKPToolbarController::SessionDelegate : SKPPushSessionDelegate, SKPPullSessionDelegate {
    explicit SessionDelegate(SKPToolbarController* owner) : controller(owner) {}
    // Becomes null by itself when the controller is destroyed, so a reply that arrives late is
    // dropped. The controller owns this object and gives sessions a weak pointer to it, so neither
    // side keeps the other alive.
    QPointer<SKPToolbarController> controller;

    void pushSessionDidFail(SKPPushSession& session, const SKPError& error) override {
        if (controller != nullptr) {
            controller->pushSessionDidFail(session, error);
        }
    }
    void pushSessionDidPopulateDiff(SKPPushSession& session, SKPDiff&) override {
        if (controller != nullptr) {
            controller->pushSessionDidPopulateDiff(session);
        }
    }
    void pullSessionDidFail(SKPPullSession& session, const SKPError& error) override {
        if (controller != nullptr) {
            controller->pullSessionDidFail(session, error);
        }
    }
    void pullSessionDidFetchAssets(SKPPullSession& session) override {
        if (controller != nullptr) {
            controller->pullSessionDidFetchAssets(session);
        }
    }
};

Qt::KeyboardModifiers SKPToolbarController::currentModifiers() const {
    // The host and Qt are both asked and their answers joined, so a key counts as held when either
    // of them reports it.
    return manager_.host().currentModifiers() | QGuiApplication::keyboardModifiers();
}

// Call this before session->setDelegate(). The delegate object is made here for the first flow,
// and a weak pointer taken from sessionDelegate_ earlier would be empty, so the session's replies
// would be lost. Later flows share the same object.
void SKPToolbarController::beginFlow(const std::shared_ptr<SKPSession>& session) {
    if (!sessionDelegate_) {
        sessionDelegate_ = std::make_shared<SessionDelegate>(this);
    }
    sessions_.push_back(session);
}

// Sessions are matched by address, and one that is not in the list changes nothing. The list may
// hold the last reference, so a caller that goes on using the session must have its own
// shared_ptr.
void SKPToolbarController::endFlow(const SKPSession& session) {
    std::erase_if(sessions_, [&](const std::shared_ptr<SKPSession>& held) { return held.get() == &session; });
    if (sessions_.empty()) {
        // Sent on the next turn of the event loop, so listeners run after the caller has finished
        // its remaining steps. With the controller as context, the timer is dropped if the
        // controller goes first.
        QTimer::singleShot(0, this, [this] { emit flowEnded(); });
    }
}

SKPResolutionController* SKPToolbarController::resolutionController() const { return resolutionController_; }

bool SKPToolbarController::hasFlowInFlight() const {
    // Three separate signs are needed: pushAll waiting for its kit has no session yet, and
    // pushRetries_ stands for it. The sheet pointer clears itself when the sheet is deleted.
    return !sessions_.empty() || pushRetries_ > 0 || resolutionController_ != nullptr;
}

void SKPToolbarController::resetOutcome() {
    // lastErrorSession_ and lastErrorIDs_ stay as they are, so openLastErrorList() still works
    // after a reset.
    lastAlert_ = nullptr;
    lastItems_ = nlohmann::json::array();
}

nlohmann::json SKPToolbarController::lastOutcome() const {
    // The alert and items are those kept from earlier, while the toolbar part is read now and may
    // already show a later state.
    return {{"alert", lastAlert_}, {"items", lastItems_}, {"toolbar", visibleState()}};
}

// ---- Pull, paste and drop

void SKPToolbarController::pullAll() {
    if (flowAltHeld(currentModifiers()) || !show()) {
        return;
    }
    if (!kit()) {
        showErrorAlert(SKPError::errorWithTitle("No Kit Connected", kNoKitPullMessage));
        return;
    }
    // An empty name means that the kit is connected but its description has not arrived.
    // pushAllAttempt() relies on the same test.
    if (!kit()->name().empty()) {
        pullSelected();
        return;
    }
    // While the kit connects the pull button is disabled, so this later call does
    // nothing unless the kit has loaded by then.
    QTimer::singleShot(kRetryMilliseconds, this, [this] { pullSelected(); });
}

void SKPToolbarController::pullSelected() {
    // The button's state guards this method for calls from code as well as for clicks, since
    // pullAll() comes through here too. isHidden() is true only when the button itself was hidden,
    // so a pull still works in a window that is not on screen, where isVisible() would be false.
    if (!pullButton_->isEnabled() || pullButton_->isHidden() || !show()) {
        return;
    }
    if (!kit()) {
        showErrorAlert(SKPError::errorWithTitle("No Kit Connected", kNoKitPullMessage));
        return;
    }
    didBeginSyncAction();
    updateStatus(6);
    // The method name steers the rest of the flow: pullSessionDidFetchAssets() takes "paste" down
    // its own path and sends other methods to the resolution sheet.
    auto session = std::make_shared<SKPPullSession>("sync", storage_);
    beginFlow(session);
    session->setDelegate(std::weak_ptr<SKPPullSessionDelegate>(sessionDelegate_));
    // The session makes its requests through this function and does not need to know the manager.
    // Its outcome comes back through the delegate, as pullSessionDidFetchAssets() or
    // pullSessionDidFail().
    session->fetchAssetsInKit(*kit(), [this](const std::string& method, const std::string& path,
                                             std::optional<nlohmann::json> body, SKPManager::Completion done) {
        manager_.makeDataRequest(method, path, std::move(body), std::move(done));
    });
}

// Reduces the items to a list of {"uuid", "version"} requests and starts one paste session for
// them all. The result tells the caller whether the items were meant for this plug-in, and callers
// then consume the clipboard or the selection, so it must stay false for foreign data.
bool SKPToolbarController::checkPasteboard(const nlohmann::json& items) {
    if (!items.is_array() || items.empty()) {
        SKPLog(std::string("No supported type found on pasteboard: ") + sk::kItemMimeType + " missing");
        return false;
    }
    nlohmann::json requests = nlohmann::json::array();
    for (const nlohmann::json& item : items) {
        const auto type = textValue(item, "type");
        const auto id = textValue(item, "id");
        if (!type || !isPlaceableType(*type) || !id) {
            continue;
        }
        const auto version = item.find("version");
        std::int64_t number = 0;
        // The version may come as a number or as text: 12 and "12" both give 12. A missing
        // version, or text that does not start with a number, gives 0, and the item is still
        // requested.
        if (version != item.end() && version->is_number()) {
            number = integerFromJSON(*version);
        } else if (version != item.end() && version->is_string()) {
            number = std::strtoll(version->get<std::string>().c_str(), nullptr, 10);
        }
        requests.push_back({{"uuid", *id}, {"version", number}});
    }
    if (requests.empty()) {
        return false;
    }
    // A refusal still returns true: the items were recognised, so the caller treats them as
    // handled and does not leave them for someone else.
    if (!show()) {
        SKPLog("Paste refused by a document of a newer plugin");
        return true;
    }
    // No didBeginSyncAction() here, unlike pullSelected(). The later steps of a paste still call
    // didEndSyncAction(), so that method must accept a call without a matching begin.
    auto session = std::make_shared<SKPPullSession>("paste", storage_);
    beginFlow(session);
    session->setDelegate(std::weak_ptr<SKPPullSessionDelegate>(sessionDelegate_));
    session->fetchAssets(requests, [this](const std::string& method, const std::string& path,
                                          std::optional<nlohmann::json> body, SKPManager::Completion done) {
        manager_.makeDataRequest(method, path, std::move(body), std::move(done));
    });
    return true;
}

void SKPToolbarController::pasteInDocument() {
    // Clearing the clipboard keeps a repeated paste from starting a second pull of the same items.
    // It also happens when show() refused the paste, because checkPasteboard() returns true then
    // too.
    if (checkPasteboard(sk::Pasteboard::items(sk::kItemMimeType))) {
        QGuiApplication::clipboard()->clear();
    }
}

void SKPToolbarController::didDetectDragToDocument() {
    SKPLog("Drag ended in doc: " + document_.name());
    // The selection is removed only when the drag held placeable items, so an ordinary drag inside
    // the document keeps its layers.
    if (checkPasteboard(dragItems_)) {
        SKPAction remove(SKPAction::RemoveSelectionName, std::any(), toolbar_);
        sendAction(remove);
    }
    // Without this reset, a later drag that sets no items of its own would place the old ones
    // again.
    dragItems_ = nlohmann::json::array();
}

void SKPToolbarController::pullSessionDidFail(SKPPullSession& session, const SKPError& error) {
    syncSessionDidFail(session, error);
}

// Shared end of a failed push or pull. The caller's session must stay in sessions_ until
// endFlow(), which comes last because it may let the session go.
void SKPToolbarController::syncSessionDidFail(const SKPSession& session, const SKPError& error) {
    didEndSyncAction();
    showErrorAlert(error);
    if (error.code == 1100) {
        // The pointer is checked again inside the block, because the controller may be deleted
        // before the block runs.
        run_main([self = QPointer<SKPToolbarController>(this)] {
            if (self != nullptr) {
                self->setKit(std::nullopt);
            }
        });
    }
    endFlow(session);
}

// Continues a pull once the service has answered. The script half works on the session first, then
// populateDiff() sorts the objects, and the method decides who chooses what to do: the sheet for a
// kit pull, pasteSessionDidPopulate() for a paste.
void SKPToolbarController::pullSessionDidFetchAssets(SKPPullSession& fetched) {
    SKPLog("Pull session did fetch");
    const auto session = sharedSession<SKPPullSession>(fetched);
    // This must come before populateDiff(), which works on what the session holds by then. A
    // failure here is only logged, and the diff is made all the same.
    SKPAction populate(SKPAction::PopulatePullSessionName, session, toolbar_,
                       [](const std::any&, const std::optional<SKPError>& error) {
                           if (error) {
                               SKPLog("Populating the pull failed: " + error->description());
                           }
                       });
    sendAction(populate);
    updateStatus(7);
    session->populateDiff();
    if (session->method() != "paste") {
        openResolutionControllerForSession(session);
        return;
    }
    pasteSessionDidPopulate(session);
}

// Decides what a paste does without asking wherever it can. An object new to the document is
// downloaded and added. Changed objects open the sheet unless Shift is held. Otherwise a layer is
// duplicated, and a symbol, style or color gets an instance of what the document already has.
void SKPToolbarController::pasteSessionDidPopulate(const std::shared_ptr<SKPPullSession>& session) {
    session->moverRevertsToUpdates();
    if (session->allObjects().empty()) {
        didEndSyncAction();
        endFlow(*session);
        return;
    }
    // The first object decides the path for the whole paste, however many items were pasted. The
    // check above guarantees that there is one.
    const std::shared_ptr<SKPSyncObject> first = session->allObjects().front();
    SKPLog("First object : " + first->syncID());
    SKPDiff& diff = session->diff();
    if (diff.updated.empty()) {
        // No document object behind it means that the document lacks this asset. The update
        // resolution makes the commit bring it in, and as the shared object to add it also gets
        // placed.
        if (!first->object()) {
            SKPLog("Pull has new plimo object");
            first->setResolutionType(resolutionUpdate);
            session->setSharedObjectToAdd(first);
            commitPullSession(session);
            return;
        }
        // The first object is in the document, yet nothing is updated or up to date, so there is
        // nothing to place and the flow ends without a message.
        if (diff.upToDate.empty()) {
            didEndSyncAction();
            endFlow(*session);
            return;
        }
    } else if (!currentModifiers().testFlag(Qt::ShiftModifier)) {
        // Reached without Shift. Holding Shift skips this question and falls through to the steps
        // below, which place the layer or instance directly.
        SKPLog("Diff has updates");
        session->setSharedObjectToAdd(first);
        openResolutionControllerForSession(session);
        return;
    }
    if (first->type() == "SKETCH_LAYER") {
        // The layer may be up to date, but a paste still has to produce a copy of it. With no
        // updated object and one up to date, the lists become one updated and none up to date, so
        // the commit finds something to duplicate. Clearing the second list keeps an object from
        // standing in both.
        diff.updated.insert(diff.updated.end(), diff.upToDate.begin(), diff.upToDate.end());
        diff.upToDate.clear();
        first->setResolutionType(resolutionDuplicate);
        commitPullSession(session);
        return;
    }
    // The document already holds this symbol, style or color, so no design data is downloaded and
    // the script half makes the instance from what is there.
    SKPAction instance(SKPAction::CreateSharedObjectInstanceName, first, toolbar_);
    sendAction(instance);
    didEndSyncAction();
    endFlow(*session);
}

// Turns the choices made in the sheet or by the paste rules into work. With something to bring in,
// the flow goes on through fetchPulledData() to addPulledObjects(), which ends it; otherwise it
// ends here.
void SKPToolbarController::commitPullSession(const std::shared_ptr<SKPPullSession>& session) {
    const std::string shared = session->sharedObjectToAdd() ? session->sharedObjectToAdd()->syncID() : "none";
    SKPLog("Shared object to add : " + shared);
    const SyncObjectList& resolutions = session->commitResolutions();
    if (resolutions.empty()) {
        // No resolutions means that nothing has to be changed, but the pasted object may still be
        // wanted on the canvas, so its instance is made before the flow ends.
        if (const auto object = session->sharedObjectToAdd()) {
            SKPAction instance(SKPAction::CreateSharedObjectInstanceName, object, toolbar_);
            sendAction(instance);
        }
        didEndSyncAction();
        showStatusDetailWithItems({SKPStatusItem::upToDate()}, true);
        endFlow(*session);
        return;
    }
    updateStatus(6);
    // Layers of a paste can use masters that the paste did not name, so only this method asks for
    // the lookup.
    fetchPulledData(session, session->method() == "paste");
}

// Runs once or twice for one pull. For a paste, the first round's downloads show which masters are
// missing; if lookUpPastedMasters() then sends a request, its reply starts a second round with
// `lookUpMasters` false. That flag is what keeps the rounds from going on.
void SKPToolbarController::fetchPulledData(const std::shared_ptr<SKPPullSession>& session, bool lookUpMasters) {
    // The session keeps this completion, so it holds the session weakly: a document
    // closed during the downloads lets its session go, which ends them.
    const std::weak_ptr<SKPPullSession> weak = session;
    session->fetchDataForObjects(
        manager_.downloader(), [self = QPointer<SKPToolbarController>(this), weak, lookUpMasters] {
            // The lookup and the steps after it use the document and the storage, which belong to
            // the main thread, so the completion moves there first.
            run_main([self, weak, lookUpMasters] {
                const auto session = weak.lock();
                // The order of the tests matters: the lookup may run only when both the controller
                // and the session still exist. When it returns true, its reply carries the flow
                // on, and going further here would add the objects twice.
                if (self == nullptr || !session || (lookUpMasters && self->lookUpPastedMasters(session))) {
                    return;
                }
                self->updateStatus(8);
                // The controller is the timer's context, so closing the document during the pause
                // cancels the call. From here the session is held strongly, as its downloads are
                // over.
                QTimer::singleShot(kAddToDocumentDelayMilliseconds, self,
                                   [self, session] { self->addPulledObjects(session); });
            });
        });
}

// Requires the design data of the pasted layers to be downloaded already, since that shows which
// masters they use. On false no request was sent, and the caller must go on to add the objects
// itself.
bool SKPToolbarController::lookUpPastedMasters(const std::shared_ptr<SKPPullSession>& session) {
    const std::vector<BroughtMaster> wanted = mastersMissingFromDocument(document_, *session);
    const nlohmann::json& requested = session->requestedAssets();
    std::optional<std::string> kitID;
    for (const auto& object : session->objectsToAdd()) {
        // Keeps the first kit id found: objects naming none, "a" and "b" give "a". A paste is thus
        // looked up in one kit.
        kitID = kitID ? kitID : textValue(object->plimoJSON(), "kit_uuid");
    }
    // The test for an empty list must stand before front(), which has no element to return
    // otherwise.
    if (wanted.empty() || !kitID || requested.empty() || !requested.front().is_object()) {
        return false;
    }
    SKPLog("Looking up " + std::to_string(wanted.size()) + " masters of the paste in its kit");
    // The lookup asks for the version of the first requested asset, so that the masters match the
    // pasted layers. checkPasteboard() writes 0 where the item named no version.
    const nlohmann::json body = {{"kit_uuid", *kitID}, {"version", requested.front().value("version", 0)}};
    const std::weak_ptr<SKPPullSession> weak = session;
    manager_.makeDataRequest(
        "POST", "/sk1/assets/fetch", body,
        [self = QPointer<SKPToolbarController>(this), weak, wanted](const std::optional<nlohmann::json>& result,
                                                                    const std::optional<SKPError>& error) {
            const auto session = weak.lock();
            if (self == nullptr || !session) {
                return;
            }
            if (!result) {
                // The masters then come as the layers bring them.
                SKPLog("No masters found for the paste: " + error.value_or(latestVersionError()).description());
            }
            SyncObjectList found;
            const nlohmann::json assets = result ? result->value("assets", nlohmann::json::array()) : nlohmann::json();
            // A failed request, or an answer without a list, makes this loop run over nothing. The
            // flow then goes on with `found` empty, so a paste does not depend on the lookup.
            for (const nlohmann::json& asset : assets.is_array() ? assets : nlohmann::json::array()) {
                const auto syncID = textValue(asset, "sync_id");
                // Either of the asset's two names may match. Names need not be unique in a kit, so
                // several assets can be taken for one wanted master here.
                const bool named = std::any_of(wanted.begin(), wanted.end(), [&](const BroughtMaster& master) {
                    return textValue(asset, "name") == master.name || textValue(asset, "original_name") == master.name;
                });
                // Checked by symbol id once its data is here; one the document has
                // already is not placed again.
                if (named && textValue(asset, "type") == "SKETCH_SYMBOL" && syncID && isCanonicalSyncID(*syncID) &&
                    !self->storage_->documentIDForSyncID(*syncID, "symbols")) {
                    found.push_back(std::make_shared<SKPSyncObject>(SKPSyncObject::withPlimoData(asset)));
                }
            }
            // The session takes the new masters before the second round starts, so that their
            // design data is downloaded with it.
            session->addLookedUpMasters(std::move(found));
            self->fetchPulledData(session, false);
        });
    return true;
}

// The last step of a pull: the script half changes the document in one action, and its outcome
// becomes the status items. What failed to load is listed as an error but does not undo the rest.
void SKPToolbarController::addPulledObjects(const std::shared_ptr<SKPPullSession>& session) {
    std::optional<AddToDocumentOutcome> outcome;
    std::optional<SKPError> failure;
    // The callback writes to local variables by reference, so it has to run before sendAction()
    // returns. Sending this action asynchronously would leave it writing to variables that are
    // gone.
    SKPAction add(SKPAction::AddToDocumentName, session, toolbar_,
                  [&](const std::any& result, const std::optional<SKPError>& error) {
                      failure = error;
                      if (const auto* done = std::any_cast<AddToDocumentOutcome>(&result)) {
                          outcome = *done;
                      }
                  });
    // The action can be refused without its callback ever reporting an error, so a failure is made
    // up here for the alert.
    if (!sendAction(add) && !failure) {
        failure = SKPError::errorWithTitle("Error", "The document could not be changed.");
    }
    // A callback without an error but also without an outcome counts as a failure too, since
    // nothing is known about what was placed.
    if (failure || !outcome) {
        didEndSyncAction();
        showErrorAlert(failure.value_or(SKPError::errorWithTitle("Error", "The document could not be changed.")));
        endFlow(*session);
        return;
    }
    // Counts of what was really placed: an object whose design data did not
    // arrive, or could not be used, is neither added nor updated. A duplicate is
    // a new object beside the one it copies: added.
    std::vector<SKPStatusItem> items;
    // With 2 inserted, 1 duplicated and 4 updated, the list says 3 added and 4 updated. A count of
    // zero gets no line.
    if (outcome->inserted + outcome->duplicated != 0) {
        items.push_back(SKPStatusItem::addedToDocument(outcome->inserted + outcome->duplicated));
    }
    if (outcome->updated != 0) {
        items.push_back(SKPStatusItem::updatedInDocument(outcome->updated));
    }
    // What could not be placed, listed behind its status line.
    nlohmann::json notLoaded = nlohmann::json::array();
    // The id is listed even if the session has no object for it; openErrorList() leaves such an id
    // out when the list is opened.
    const auto markNotLoaded = [&](const std::string& syncID) {
        SKPLog("Not loaded: " + syncID);
        if (const auto object = session->objectForSyncID(syncID)) {
            object->setError({{"message", "Its design data could not be loaded from Plimo."}});
        }
        notLoaded.push_back(syncID);
    };
    // Two sources feed the list: objects whose download brought nothing, and objects that arrived
    // but that the script half could not use.
    for (const auto& object : session->missingData()) {
        markNotLoaded(object->syncID());
    }
    for (const std::string& id : outcome->failed) {
        markNotLoaded(id);
    }
    if (!notLoaded.empty()) {
        items.push_back(SKPStatusItem::notLoaded(notLoaded));
        // Holds the session beyond endFlow(), because the user may open the error list long after
        // the flow has ended.
        lastErrorSession_ = session;
        lastErrorIDs_ = notLoaded;
    }
    // The popover closes by itself only when everything was placed, so that an error line stays
    // until the user has seen it.
    showStatusDetailWithItems(std::move(items), notLoaded.empty());
    didEndSyncAction();
    endFlow(*session);
}

// ---- The resolution sheet

void SKPToolbarController::openResolutionControllerForSession(const std::shared_ptr<SKPSession>& session) {
    // Three ways lead on from here. Objects that need a choice open a sheet, a push with nothing
    // but silent changes is committed without asking, and otherwise the flow ends as up to date.
    if (session->needsResolution()) {
        SKPResolutionController* sheet = nullptr;
        if (auto push = std::dynamic_pointer_cast<SKPPushSession>(session)) {
            sheet = new SKPPushController(session, document_.documentWindow());
        } else {
            sheet = new SKPPullController(session, document_.documentWindow());
        }
        sheet->setPreviewSource(PreviewSource::fromSharedManager(toolbar_));
        // The sheet deletes itself when it closes. The controller therefore keeps it in a
        // QPointer, which then turns null instead of dangling.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->didCancel = [this](SKPResolutionController& controller) { resolutionControllerDidCancel(controller); };
        sheet->didFinish = [this](SKPResolutionController& controller, const std::shared_ptr<SKPSession>& finished) {
            resolutionControllerDidFinish(controller, finished);
        };
        resolutionController_ = sheet;
        // open() returns at once. The session waits in sessions_ until didCancel or didFinish
        // carries the flow on, so both callbacks must be set before this line.
        sheet->open();
        QTimer::singleShot(0, this, [this] { emit sheetOpened(); });
        return;
    }
    // The cast gives null for a pull, so a pull with nothing to choose goes straight to the
    // up-to-date message.
    if (auto push = std::dynamic_pointer_cast<SKPPushSession>(session); push && session->hasSilentChanges()) {
        commitPushSession(push);
        return;
    }
    didEndSyncAction();
    showStatusDetailWithItems({SKPStatusItem::upToDate()}, true);
    endFlow(*session);
}

void SKPToolbarController::resolutionControllerDidCancel(SKPResolutionController& controller) {
    // Copied before the sheet is closed, so that ending the flow below no longer depends on the
    // sheet, which deletes itself on closing.
    const std::shared_ptr<SKPSession> session = controller.session();
    controller.endSheet();
    resolutionController_ = nullptr;
    didEndSyncAction();
    if (session) {
        endFlow(*session);
    }
}

void SKPToolbarController::resolutionControllerDidFinish(SKPResolutionController& controller,
                                                         const std::shared_ptr<SKPSession>& session) {
    // The sheet goes first, because the commit may show a status popover or an alert in the same
    // window. The sync action is not ended here; the commit or the steps after it do that.
    controller.endSheet();
    resolutionController_ = nullptr;
    if (auto pull = std::dynamic_pointer_cast<SKPPullSession>(session)) {
        commitPullSession(pull);
    } else if (auto push = std::dynamic_pointer_cast<SKPPushSession>(session)) {
        commitPushSession(push);
    }
}

// ---- Push and copy

void SKPToolbarController::pushAll() {
    if (flowAltHeld(currentModifiers())) {
        return;
    }
    pushAllAttempt(0);
}

void SKPToolbarController::pushAllAttempt(int attempt) {
    // Cleared on entry and set again only when another wait is started, so each way out of this
    // method leaves hasFlowInFlight() correct. The conditions below are tested anew on each
    // attempt, since the user may change the kit during the wait.
    pushRetries_ = 0;
    if (!show()) {
        return;
    }
    if (!kit()) {
        showErrorAlert(SKPError::errorWithTitle("No Kit Connected", kNoKitPushMessage));
        return;
    }
    if (kit()->name().empty()) {
        // The kit's description has not arrived; wait for it, but not for ever.
        if (attempt + 1 >= kPushAllAttempts) {
            showErrorAlert(SKPError::errorWithTitle("Kit not loaded", "Open the kit in Plimo and try again."));
            return;
        }
        // Marks the wait as a flow under way, since no session exists yet to show it.
        pushRetries_ = attempt + 1;
        QTimer::singleShot(kRetryMilliseconds, this, [this, attempt] { pushAllAttempt(attempt + 1); });
        return;
    }
    if (!kit()->canEdit()) {
        showErrorAlert(
            SKPError::errorWithTitle("Read Only Permission", "You don't have permission to edit the connected kit."));
        return;
    }
    pushSelected();
}

void SKPToolbarController::pushSelected() {
    if (!pushButton_->isEnabled() || pushButton_->isHidden() || !show()) {
        return;
    }
    if (!kit()) {
        showErrorAlert(SKPError::errorWithTitle("No Kit Connected", kNoKitPushMessage));
        return;
    }
    didBeginSyncAction();
    // A selection of 3 layers makes a "push", an empty one a "sync". The service receives the same
    // word as the batch's method, in sendBatch().
    auto session = std::make_shared<SKPPushSession>(selectionCount_ != 0 ? "push" : "sync", storage_);
    beginFlow(session);
    session->setDelegate(std::weak_ptr<SKPPushSessionDelegate>(sessionDelegate_));
    const QPointer<SKPToolbarController> self(this);
    // Preparing runs on the worker, so its callback does too, and it must hand over to the main
    // thread before it touches the toolbar. The action holds the session, which stays alive until
    // the callback has run.
    auto prepare = std::make_shared<SKPAction>(
        SKPAction::PreparePushSessionName, session, toolbar_,
        [self, session](const std::any&, const std::optional<SKPError>& error) {
            // The error is copied into the block, because the reference is only good while the
            // callback runs.
            run_main([self, session, error] {
                if (self == nullptr) {
                    return;
                }
                if (error) {
                    self->didEndSyncAction();
                    self->showErrorAlert(*error);
                    self->endFlow(*session);
                    return;
                }
                self->updateStatus(7);
                // The reply comes back through the delegate, where pushSessionDidPopulateDiff()
                // goes on to the sheet. If the controller is gone, no request is made and no reply
                // follows.
                session->fetchPlimoData([self](const std::string& method, const std::string& path,
                                               std::optional<nlohmann::json> body, SKPManager::Completion done) {
                    if (self != nullptr) {
                        self->manager_.makeDataRequest(method, path, std::move(body), std::move(done));
                    }
                });
            });
        });
    sendActionAsync(prepare);
}

void SKPToolbarController::pushSessionDidFail(SKPPushSession& session, const SKPError& error) {
    syncSessionDidFail(session, error);
}

void SKPToolbarController::pushSessionDidPopulateDiff(SKPPushSession& session) {
    SKPLog("Push session did populate diff");
    openResolutionControllerForSession(sharedSession<SKPPushSession>(session));
}

// Has the script half build the bundle, writes it into the object's folder of the batch and
// returns the object's record with "bundle_url" pointing there. A missing bundle, a failed write
// and an exception all end as no entry, and the caller lists the object as not prepared.
std::optional<nlohmann::json> SKPToolbarController::bundleEntry(const std::shared_ptr<SKPSyncObject>& object,
                                                                SKPPushSession& session) {
    std::optional<SKPObjectBundle> made;
    SKPAction bundle = SKPAction::bundleForSyncObjectAction(
        object, toolbar_, [&](const std::any& result, const std::optional<SKPError>& error) {
            // Written by reference, so the action must answer before sendAction() returns. A
            // bundle that comes together with an error is not used.
            if (const auto* answer = std::any_cast<SKPObjectBundle>(&result); answer != nullptr && !error) {
                made = *answer;
            }
        });
    sendAction(bundle);
    if (!made) {
        SKPLog("No bundle for " + object->syncID());
        return std::nullopt;
    }
    // keepKitPictures() blocks until replies arrive, and they arrive on the main thread, so
    // calling it there would wait for ever. A copy and paste is prepared on the main thread and
    // therefore sends the bundle's own pictures, even incomplete ones.
    if (!made->picturesShowObject && !isMainThread()) {
        keepKitPictures(*object, *made);
    }
    try {
        const std::filesystem::path folder = session.prepareBundleFolder(object->syncID());
        if (!made->writeToDirectory(folder)) {
            SKPLog("Bundle not written for " + object->syncID());
            return std::nullopt;
        }
        // A copy, so that the folder's path goes to the service without becoming part of the
        // object's own record.
        nlohmann::json record = object->sketchJSON();
        record["bundle_url"] = folder.string();
        return record;
    } catch (const std::exception& failure) {
        SKPLog("Bundle folder for " + object->syncID() + ": " + failure.what());
        return std::nullopt;
    }
}

void SKPToolbarController::keepKitPictures(const SKPSyncObject& object, SKPObjectBundle& bundle) {
    const auto uuid = textValue(object.plimoJSON(), "uuid");
    if (!uuid) {
        return;  // new to the kit: these pictures are all it will have
    }
    // The three pictures are replaced together or not at all, so that they do not show different
    // states of the object. Each request is made only if the one before succeeded: if PNG and PDF
    // arrive but SVG does not, `svg` is empty and the bundle keeps its own three.
    std::optional<std::string> png = kitPicture(*uuid, "PNG");
    std::optional<std::string> pdf = png ? kitPicture(*uuid, "PDF") : std::nullopt;
    std::optional<std::string> svg = pdf ? kitPicture(*uuid, "SVG") : std::nullopt;
    if (!svg) {
        SKPLog("Plimo has no pictures of " + object.syncID() + " to keep; sending the document's");
        return;
    }
    SKPLog("Keeping Plimo's pictures of " + object.syncID());
    bundle.png = std::move(png);
    bundle.pdf = std::move(pdf);
    bundle.svg = std::move(svg);
}

// Turns an asynchronous request into a blocking call for the worker. The wait has no time limit of
// its own: it ends when the answer comes or when the gate closes.
std::optional<std::string> SKPToolbarController::kitPicture(const std::string& uuid, const char* cut) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable arrived;
        bool done = false;
        std::optional<std::string> path;
    };
    // Shared with the callback, because the worker may stop waiting when the document closes, and
    // an answer arriving later still needs somewhere to write.
    auto answer = std::make_shared<Answer>();
    // The id comes from Plimo's reply: encoded, it cannot change the route.
    manager_.makeDataRequest(
        "GET", "/v1/asset/" + QByteArray::fromStdString(uuid).toPercentEncoding().toStdString() + "?type=" + cut,
        std::nullopt, [answer](const std::optional<nlohmann::json>& result, const std::optional<SKPError>&) {
            const std::lock_guard lock(answer->mutex);
            answer->path = result ? textValue(*result, "url") : std::nullopt;
            answer->done = true;
            answer->arrived.notify_all();
        });
    {
        // The answer comes on the main thread, which, when the document closes,
        // waits for this worker instead: the gate says when to stop waiting.
        std::unique_lock lock(answer->mutex);
        // Closing the gate does not wake this condition, so the wait is cut into steps of 50 ms
        // and the gate is looked at between them. The loop also covers a wake-up without an
        // answer.
        while (!answer->done && !gate_->isClosed()) {
            answer->arrived.wait_for(lock, std::chrono::milliseconds(50));
        }
        // A refused request also sets `done`, but leaves no path, and counts as no picture.
        if (!answer->done || !answer->path) {
            return std::nullopt;
        }
    }
    // The answer's "url" is read as the path of a local file, up to a size limit. The lock is no
    // longer needed, as `path` was written before `done` was seen and the answer comes once.
    return readOwnedRegularFile(answer->path.value(), kMaxArchiveFileBytes);
}

void SKPToolbarController::commitPushSession(const std::shared_ptr<SKPPushSession>& session) {
    // A copy rather than a reference, since the worker goes through the list while the main thread
    // carries on.
    const SyncObjectList resolutions = session->commitResolutions();
    if (resolutions.empty()) {
        didEndSyncAction();
        endFlow(*session);
        return;
    }
    SKPAction duplicates(
        SKPAction::ProcessPushDuplicatesName, session, toolbar_,
        [](const std::any&, const std::optional<SKPError>&) { SKPLog("Did finish processing duplicates"); });
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& object : resolutions) {
        ids.push_back(object->syncID());
    }
    duplicates.info = {{"objects", ids}};
    // Done before the worker starts, because sendBatch() reads the records of the same objects.
    // The push goes on even if this action reports an error.
    sendAction(duplicates);
    // Read on the main thread, which alone changes the kit.
    const std::string kitID = storage_->kit() ? storage_->kit()->kitID() : std::string();
    // The worker gets its own copies of the list and the kit id and shares the session. This
    // method returns at once, and the flow stays open until the reply is handled.
    queue_.start([this, session, resolutions, kitID] {
        // The queue is drained before the controller goes, so `this` outlives this work.
        const MainThreadGateScope gate(gate_);
        sendBatch(session, resolutions, kitID);
    });
}

// Collects one entry per object to send and posts them as one batch. Three things can end it: the
// gate closes and the files are removed, nothing is left to send and the result is shown, or the
// request goes out and handlePushReply() ends the flow.
void SKPToolbarController::sendBatch(const std::shared_ptr<SKPPushSession>& session, const SyncObjectList& resolutions,
                                     const std::string& kitID) {
    nlohmann::json entries = nlohmann::json::array();
    // Objects whose files could not be written (a full disk, say): not sent, and
    // listed as errors rather than passed over.
    nlohmann::json notPrepared = nlohmann::json::array();
    // Called for its effect alone. A failure does not stop the batch, since colors and unchanged
    // objects need no files, and bundleEntry() catches failures of its own for the others.
    try {
        (void)session->batchPath();
    } catch (const std::exception& failure) {
        SKPLog(std::string("No batch folder: ") + failure.what());
    }
    for (const auto& object : resolutions) {
        if (gate_->isClosed()) {
            // The document closed: nothing is sent for it any more.
            session->cleanup();
            return;
        }
        // A skipped object is the user's choice, so it is not listed as an error either.
        if (object->resolutionType() == resolutionSkip) {
            continue;
        }
        if (object->type() == "COLOR") {
            // A color is sent as its record alone, with no files.
            entries.push_back(object->sketchJSON());
        } else if (object->hasSketchData() && !object->isDataChanged()) {
            // The service has this object's design data and the data has not changed, so the
            // record goes without a bundle and no files are made.
            entries.push_back(object->sketchJSON());
        } else if (auto entry = bundleEntry(object, *session)) {
            entries.push_back(std::move(*entry));
        } else {
            notPrepared.push_back(object->syncID());
        }
        // Counts entries, not objects looked at: of 5 objects with 1 skipped and 1 not prepared,
        // the last text is "Preparing (3/5)". This runs on the worker, so updateStatusMessage()
        // must keep accepting calls from there.
        updateStatusMessage(QString("Preparing (%1/%2)").arg(entries.size()).arg(resolutions.size()));
    }
    // `this` is good only while the worker runs. The blocks below run later on the main thread,
    // when the controller may be gone, so they use this pointer and test it.
    const QPointer<SKPToolbarController> self(this);
    if (entries.empty()) {
        // Either everything left over failed to be prepared, which shows the error item, or there
        // was nothing to send, which shows as up to date. The files are removed before the
        // controller is tested, so they go in either case.
        run_main([self, session, notPrepared] {
            session->cleanup();
            if (self == nullptr) {
                return;
            }
            if (std::vector<SKPStatusItem> items;
                self->addErrorItem(session, nlohmann::json::array(), items, notPrepared)) {
                self->showStatusDetailWithItems(std::move(items), false);
            } else {
                self->showStatusDetailWithItems({SKPStatusItem::upToDate()}, true);
            }
            self->didEndSyncAction();
            self->endFlow(*session);
        });
        return;
    }
    // Asked once more, because the document may have closed while the last object was being
    // prepared. After this point the batch counts as sent.
    if (gate_->isClosed()) {
        session->cleanup();
        return;
    }
    updateStatus(5);
    // Set before the request goes out. If the document closes while the answer is awaited,
    // sayPushStopped() then says that Plimo may have taken something, not that nothing was sent.
    session->markSent();
    manager_.makeDataRequest("POST", "/sk1/assets",
                             nlohmann::json{{"objects", entries}, {"kit_uuid", kitID}, {"method", session->method()}},
                             [self, session, notPrepared](const std::optional<nlohmann::json>& result,
                                                          const std::optional<SKPError>& error) {
                                 if (self == nullptr) {
                                     // The document closed while Plimo took the batch; Plimo
                                     // has its own copy by now.
                                     SKPLog("Push answered after its document closed");
                                     session->cleanup();
                                     return;
                                 }
                                 self->handlePushReply(session, result, error, notPrepared);
                             });
}

// Ends a push with the service's answer: counts what was taken, records its hashes as synced, then
// lists what was refused or never sent. Without a result nothing is recorded, and the alert is all
// that shows.
void SKPToolbarController::handlePushReply(const std::shared_ptr<SKPPushSession>& session,
                                           const std::optional<nlohmann::json>& result,
                                           const std::optional<SKPError>& error, const nlohmann::json& notPrepared) {
    session->cleanup();
    if (!result) {
        didEndSyncAction();
        showErrorAlert(error.value_or(latestVersionError()));
        endFlow(*session);
        return;
    }
    // A missing list counts as empty, and the is_array() tests below treat a value of another type
    // the same way.
    const nlohmann::json added = result->value("added", nlohmann::json::array());
    const nlohmann::json errors = result->value("errors", nlohmann::json::array());
    if (errors.is_array() && !errors.empty()) {
        SKPLog("Errors sending objects: " + std::to_string(errors.size()));
    }
    long long addedCount = 0;
    long long updatedCount = 0;
    for (const nlohmann::json& entry : added.is_array() ? added : nlohmann::json::array()) {
        const nlohmann::json sketch = entry.value("sketch", nlohmann::json::object());
        const auto object = session->objectForSyncID(textValue(sketch, "sync_id").value_or(""));
        // An insert, an update and an update of a silent change give 1 added and 1 updated. A
        // silent change was made without asking, so it is not reported, though its hash is still
        // recorded below.
        if (textValue(entry, "action") == "insert") {
            ++addedCount;
        } else if (!object || !object->isSilentChange()) {
            ++updatedCount;
        }
        const auto hash = textValue(sketch, "hash");
        // Recording needs the new hash and an object that still exists in the document. The stored
        // hash marks the state last synced, so an entry lacking either is passed over and not
        // guessed.
        if (hash && object && object->object()) {
            storage_->storeName(textValue(sketch, "name").value_or(""), *hash, *object->object(), object->storageKey());
        }
    }
    std::vector<SKPStatusItem> items;
    if (addedCount != 0) {
        items.push_back(SKPStatusItem::addedToPlimo(addedCount));
    }
    if (updatedCount != 0) {
        items.push_back(SKPStatusItem::updatedInPlimo(updatedCount));
    }
    // Added after the counts, so errors come last in the list. The list may be empty, as after a
    // push of nothing but silent changes, and showStatusDetailWithItems() has to take that.
    const bool hasErrors = addErrorItem(session, errors, items, notPrepared);
    SKPLog("Items " + std::to_string(items.size()));
    showStatusDetailWithItems(std::move(items), !hasErrors);
    didEndSyncAction();
    storage_->commitChanges();
    endFlow(*session);
}

QMessageBox* makePushStoppedAlert(const QString& documentName, bool sent) {
    const QString message =
        sent ? QString(
                   "“%1” was closed before Plimo answered its push. Plimo keeps what it took, but the "
                   "document did not record it.")
                   .arg(documentName)
             : QString("“%1” was closed before its push was sent to Plimo. Nothing was sent.").arg(documentName);
    // Made without a parent, because the document window that would own it is closing. Whoever
    // opens it must see to its end, as sayPushStopped() does.
    QMessageBox* alert = makeAlert(QMessageBox::Warning, "Push Stopped", message, nullptr);
    alert->addButton(QMessageBox::Ok);
    alert->setObjectName("PushStoppedAlert");
    return alert;
}

void SKPToolbarController::sayPushStopped(const SKPPushSession& session) {
    SKPLog("Push stopped: the document closed" + std::string(session.wasSent() ? " after sending" : ""));
    QMessageBox* alert = makePushStoppedAlert(QString::fromStdString(document_.name()), session.wasSent());
    // The host gets the same title and text as an event, so the message also reaches scripts that
    // cannot see the alert.
    manager_.host().postEvent(
        {{"alert", {{"title", alert->text().toStdString()}, {"message", alert->informativeText().toStdString()}}},
         {"document", document_.name()}});
    // The document's window is going: the alert has none to go with, so it goes
    // with the plug-in if it is still open then.
    QObject::connect(&manager_, &QObject::destroyed, alert, [alert] { delete alert; });
    // open() does not wait for the user, so the closing of the document goes on behind the alert.
    alert->open();
}

// Gathers objects that were not prepared and objects the service refused into one error item. When
// it returns false, `items` and the last error list are as before.
bool SKPToolbarController::addErrorItem(const std::shared_ptr<SKPPushSession>& session, const nlohmann::json& errors,
                                        std::vector<SKPStatusItem>& items, const nlohmann::json& notPrepared) {
    nlohmann::json failed = nlohmann::json::array();
    for (const nlohmann::json& id : notPrepared) {
        // Only ids that belong to an object of this session are listed, so an item is not added
        // for errors that could not be opened: failures naming "a" and an unknown "x" list just
        // "a".
        if (const auto object = id.is_string() ? session->objectForSyncID(id.get<std::string>()) : nullptr) {
            object->setError({{"message", "Its files could not be written for sending to Plimo."}});
            failed.push_back(id);
        }
    }
    for (const nlohmann::json& entry : errors.is_array() ? errors : nlohmann::json::array()) {
        const nlohmann::json sketch = entry.value("sketch", nlohmann::json::object());
        if (const auto object = session->objectForSyncID(textValue(sketch, "sync_id").value_or(""))) {
            object->setError(entry.value("error", nlohmann::json::object()));
            failed.push_back(object->syncID());
        }
    }
    if (failed.empty()) {
        return false;
    }
    items.push_back(SKPStatusItem::pushErrors(failed));
    // Kept until a later error replaces it, so the list can be opened after endFlow() has let the
    // session go.
    lastErrorSession_ = session;
    lastErrorIDs_ = failed;
    return true;
}

// Runs on the main thread from start to end, apart from waiting for the reply. The objects come
// from the last copy, while the clipboard says where they go: the kit, and where named the section
// and item.
void SKPToolbarController::sendPasteboardDataToPlimo() {
    const nlohmann::json pasted = sk::Pasteboard::items(sk::kSketchMimeType);
    if (pasted.empty() || !pasted.front().is_object()) {
        // An unfocused client may not read the clipboard (Wayland): the paste is lost, not guessed.
        SKPLog("No readable Sketch data on the clipboard for the paste");
        return;
    }
    if (!isValid()) {
        return;
    }
    const nlohmann::json& data = pasted.front();
    // The target is the kit named on the clipboard, which may be another than the one this
    // document is connected to.
    const auto kitID = textValue(data, "kit_uuid");
    if (!kitID) {
        SKPLog("Pasted data names no kit; nothing sent");
        return;
    }
    SKPLog("KitID from paste: " + *kitID);
    // Our own copy of what was copied; the clipboard's when this toolbar made none.
    const nlohmann::json& source = copied_.is_object() ? copied_ : data;
    auto session = std::make_shared<SKPPushSession>("clipboard", storage_);
    SKPAction prepare(SKPAction::PreparePasteboardName, session, toolbar_,
                      [](const std::any&, const std::optional<SKPError>& error) {
                          if (error) {
                              SKPLog("Preparing the copy failed: " + error->description());
                          }
                      });
    prepare.info = {{"layers", source.value("layers", nlohmann::json::array())},
                    {"symbols", source.value("symbols", nlohmann::json::array())}};
    // The session is empty until this action has run, so it must come before the loop over its
    // objects. If it fails, the loop may find none, and the request is still sent.
    sendAction(prepare);
    nlohmann::json entries = nlohmann::json::array();
    nlohmann::json notPrepared = nlohmann::json::array();
    for (const auto& object : session->allObjects()) {
        if (object->type() == "COLOR") {
            entries.push_back(object->sketchJSON());
            continue;
        }
        SKPLog("Updating bundle");
        if (auto entry = bundleEntry(object, *session)) {
            entries.push_back(std::move(*entry));
        } else {
            notPrepared.push_back(object->syncID());
        }
    }
    nlohmann::json body = {{"method", "paste"}, {"objects", entries}, {"kit_uuid", *kitID}};
    // Places that the clipboard does not name are left out of the request, not sent as null.
    for (const char* key : {"section_uuid", "item_uuid"}) {
        if (const auto value = textValue(data, key)) {
            body[key] = *value;
        }
    }
    // The session gets no delegate, because this one request has its own callback. The flow is
    // opened just before it, so hasFlowInFlight() is true until the reply has been handled.
    beginFlow(session);
    manager_.makeDataRequest(
        "POST", "/sk1/assets", std::move(body),
        [self = QPointer<SKPToolbarController>(this), session, notPrepared](const std::optional<nlohmann::json>& result,
                                                                            const std::optional<SKPError>& error) {
            SKPLog("Sent data to Plimo for paste: " +
                   (result ? std::string("ok") : error.value_or(latestVersionError()).description()));
            // Plimo copies what it takes before it answers; what it could not take is
            // in the answer.
            session->cleanup();
            if (self == nullptr) {
                return;
            }
            const nlohmann::json errors = result ? result->value("errors", nlohmann::json::array()) : nlohmann::json();
            // Only an answer proves that Plimo took anything. After a failed request the hashes
            // stay as they were, so the objects still count as not synced.
            if (result) {
                self->recordPastedObjects(*session, errors, notPrepared);
            }
            self->storage_->commitChanges();
            if (!result) {
                self->showErrorAlert(error.value_or(latestVersionError()));
            } else if (std::vector<SKPStatusItem> items; self->addErrorItem(session, errors, items, notPrepared)) {
                self->showStatusDetailWithItems(std::move(items), false);
            }
            self->endFlow(*session);
        });
}

// This works by exclusion, unlike handlePushReply(), which reads the list of what was added. An
// object counts as taken if neither list names it, so both must be complete.
void SKPToolbarController::recordPastedObjects(const SKPPushSession& session, const nlohmann::json& errors,
                                               const nlohmann::json& notPrepared) {
    std::set<std::string> refused;
    for (const nlohmann::json& id : notPrepared) {
        if (id.is_string()) {
            refused.insert(id.get<std::string>());
        }
    }
    for (const nlohmann::json& entry : errors.is_array() ? errors : nlohmann::json::array()) {
        if (const auto id = textValue(entry.value("sketch", nlohmann::json::object()), "sync_id")) {
            refused.insert(*id);
        }
    }
    for (const auto& object : session.allObjects()) {
        const auto hash = textValue(object->sketchJSON(), "hash");
        // Of objects A, B and C, with B in the answer's errors and C not prepared, only A is
        // recorded. Colors, and objects without a hash or a document object, are passed over.
        if (object->type() == "COLOR" || !hash || !object->object() || refused.contains(object->syncID())) {
            continue;
        }
        storage_->storeName(textValue(object->sketchJSON(), "name").value_or(""), *hash, *object->object(),
                            object->storageKey());
    }
}

void SKPToolbarController::openErrorList(const nlohmann::json& syncIDs) {
    if (!lastErrorSession_) {
        return;
    }
    SyncObjectList objects;
    // Ids without an object in that session are left out, so the list shows only what it has
    // details for.
    for (const nlohmann::json& id : syncIDs) {
        if (const auto object = id.is_string() ? lastErrorSession_->objectForSyncID(id.get<std::string>()) : nullptr) {
            objects.push_back(object);
        }
    }
    auto* list = new SKPErrorListController(std::move(objects), document_.documentWindow(),
                                            PreviewSource::fromSharedManager(toolbar_));
    list->setAttribute(Qt::WA_DeleteOnClose);
    // The list deletes itself on closing, and this pointer then reads as null, which is how
    // errorList() reports that it is closed.
    errorList_ = list;
    list->open();
}

}  // namespace skp
