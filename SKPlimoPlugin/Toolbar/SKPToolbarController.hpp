// The floating toolbar's content for one document: which kit of the user's Plimo
// library the document is connected to and which of its versions, the kit picker
// and version menu that change them, the push and pull buttons, the status line of
// a running sync and its summary popover, and the disabled states in which the
// plug-in cannot work. Owns the document's plug-in storage.
//
// Main thread, except sendActionAsync(), whose actions run on one worker thread.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SKPlimoPlugin/Core/SKPKit.hpp"
#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Sync/SKPDiff.hpp"
#include "SKPlimoPlugin/Toolbar/SKPKitPicker.hpp"
#include "SKPlimoPlugin/Toolbar/SKPResolutionController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPStatusItem.hpp"

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QUrl;

namespace sk {
class Document;
class PluginCommand;
}  // namespace sk

namespace skp {

class SKPButton;
class SKPElidingLabel;
class SKPManager;
class SKPPullSession;
class SKPPushSession;
class SKPSession;
class SKPStorage;
class SKPToolbar;
struct SKPObjectBundle;

class SKPToolbarController : public QWidget {
    Q_OBJECT
public:
    SKPToolbarController(sk::Document& document, sk::PluginCommand& command, SKPManager& manager,
                         QWidget* parent = nullptr);
    ~SKPToolbarController() override;

    // The toolbar these views belong to (status codes of actions are sent to it).
    void setToolbar(SKPToolbar* toolbar) { toolbar_ = toolbar; }
    // Closes the toolbar; set by the toolbar window.
    std::function<void()> closeToolbar;
    // Shows the toolbar; set by the toolbar window.
    std::function<void()> showToolbar;
    // Opens a link (the desktop's handler unless a test replaces it).
    std::function<void(const QUrl&)> openURL;

    sk::Document& document() { return document_; }
    SKPStorage& storage() { return *storage_; }
    // The same storage, for the sessions and the script half, which share it.
    const std::shared_ptr<SKPStorage>& sharedStorage() const { return storage_; }
    const std::optional<SKPKit>& kit() const;
    bool isValid() const;
    bool shouldAutoShow() const;
    int selectionCount() const { return selectionCount_; }

    void setKit(std::optional<SKPKit> kit);
    void loadKit(SKPKit kit);
    void refreshKitStatus();
    void openConnectedKit();

    // The kit button: with Alt and a connected kit, opens it in Plimo; otherwise the picker.
    void kitButtonSelected(Qt::KeyboardModifiers modifiers);
    // The kit button's menu (its right click), made anew: "Open Kit in Plimo" for a
    // connected kit, since window managers often take Alt with a click for
    // themselves, and the picker.
    QMenu* makeKitMenu();
    void kitPickerDidSelectKit(const SKPKit& kit);
    // The version button: with Alt and a connected kit, opens it in Plimo; otherwise the menu.
    void versionButtonSelected(Qt::KeyboardModifiers modifiers);
    // Chooses the version at `index` of the kit's versions.
    void versionSelected(int index);

    void disableWithMessage(const QString& message, const QString& action);
    void disableButtonSelected();

    void didBeginSyncAction();
    void updateStatus(int code);
    void updateStatusMessage(const QString& message);
    void didEndSyncAction();

    // False, with the newer-document sheet, when a newer plug-in wrote this document.
    bool show();
    void showStatusDetailWithItems(std::vector<SKPStatusItem> items, bool autoClose);
    void statusDetailControllerDidSelectItem(const SKPStatusItem& item);
    void showErrorAlert(const SKPError& error);

    void closeSelected(Qt::KeyboardModifiers modifiers);
    void setSelectionCount(int count);
    // The script half copied `copied` {"layers", "symbols"}; this toolbar keeps it,
    // since the clipboard may be unreadable when the application reports the paste.
    void didCopy(nlohmann::json copied = nullptr);
    void didVersionMigrations();

    // Pull, paste and drop. Main thread.
    void pullAll();
    void pullSelected();
    // True when `items` (the "application/x-plimo-item" list) names assets this
    // plug-in can place; a paste pull has then started (unless show() refused).
    bool checkPasteboard(const nlohmann::json& items);
    void pasteInDocument();
    // The items of the last drag over this document, which didDetectDragToDocument() reads.
    void setDragPasteboard(nlohmann::json items) { dragItems_ = std::move(items); }
    void didDetectDragToDocument();
    void commitPullSession(const std::shared_ptr<SKPPullSession>& session);
    void pullSessionDidFail(SKPPullSession& session, const SKPError& error);
    void pullSessionDidFetchAssets(SKPPullSession& session);

    // Push and copy. Main thread.
    void pushAll();
    void pushSelected();
    void commitPushSession(const std::shared_ptr<SKPPushSession>& session);
    // Sends the objects of the last copy to the kit section that Plimo names on the
    // clipboard. Plimo has its own copy of them by the time it answers, so the batch
    // folder goes then; a refusal shows as an alert, objects it could not take as
    // an error item. Only what it took is recorded as synced.
    void sendPasteboardDataToPlimo();
    void pushSessionDidFail(SKPPushSession& session, const SKPError& error);
    void pushSessionDidPopulateDiff(SKPPushSession& session);

    // The resolution sheet, shared by push and pull.
    void openResolutionControllerForSession(const std::shared_ptr<SKPSession>& session);
    void resolutionControllerDidCancel(SKPResolutionController& controller);
    void resolutionControllerDidFinish(SKPResolutionController& controller, const std::shared_ptr<SKPSession>& session);
    // The open sheet; none when closed.
    SKPResolutionController* resolutionController() const;
    // The error list opened from a push's error item; none when closed.
    QWidget* errorList() const { return errorList_; }

    // Whether a flow is still under way (a session, a retry or a sheet).
    bool hasFlowInFlight() const;
    // The last alert and status items shown, for scripts: {"alert", "items", "toolbar"}.
    nlohmann::json lastOutcome() const;
    void resetOutcome();
    // Opens the error list of the last push's error item (as choosing the item does).
    void openLastErrorList() { openErrorList(lastErrorIDs_); }

    bool sendAction(SKPAction& action);
    void sendActionAsync(std::shared_ptr<SKPAction> action);

    // The text of a status code ("" for an unknown one).
    static QString statusText(int code);

    // What shows now, for scripts and tests: texts, and which buttons show and are enabled.
    nlohmann::json visibleState() const;

    SKPButton& kitButton() { return *kitButton_; }
    SKPButton& versionButton() { return *versionButton_; }
    QPushButton& pushButton() { return *pushButton_; }
    QPushButton& pullButton() { return *pullButton_; }
    QPushButton& disabledButton() { return *disabledButton_; }
    QPushButton& closeButton() { return *closeButton_; }
    // The open popover (kit picker or status list), none when closed.
    QWidget* popover() const { return popover_; }
    SKPKitPicker* kitPicker() const { return kitPicker_; }
    SKPStatusDetailController* statusController() const { return statusController_; }
    QMenu* versionMenu() const { return versionMenu_; }
    QMenu* kitMenu() const { return kitMenu_; }
    // Whether a popover is open, also in a document window that is not on screen
    // (a host running without windows) where nothing inside it counts as visible.
    bool showingPopover() const { return popover_ != nullptr && !popover_->isHidden(); }
    // Whether a sync action runs (the status line and the activity indicator show).
    bool showingActivity() const;
    void closePopover();

signals:
    // A popover closed (the window fades out when the document is not active).
    void popoverClosed();
    // A sync action ended (after its alert or status items were given).
    void syncActionEnded();
    // A resolution sheet opened.
    void sheetOpened();
    // The last flow of a paste, drop or copy ended without a sync action.
    void flowEnded();

private:
    void buildViews();
    void applyKitViews(const std::optional<SKPKit>& kit);
    void styleVersionButton(const SKPKit& kit);
    // A new popover holding `content`, a panel inside the document window.
    QWidget* makePopover(QWidget* content);
    void showPopover(QWidget* content, const QRect& anchor, bool below);
    // Places the kit picker's popover above the kit button, as high as the room there allows.
    void placeKitPicker();
    struct SessionDelegate;
    // Keeps `session` alive until endFlow() lets it go.
    void beginFlow(const std::shared_ptr<SKPSession>& session);
    void endFlow(const SKPSession& session);
    // A push or pull that failed: the alert, and a kit the service no longer has
    // is let go (error 1100).
    void syncSessionDidFail(const SKPSession& session, const SKPError& error);
    Qt::KeyboardModifiers currentModifiers() const;
    // Builds `object`'s bundle in `batch` through the script half; the entry to
    // post, none when the bundle was not written. Any thread.
    std::optional<nlohmann::json> bundleEntry(const std::shared_ptr<SKPSyncObject>& object, SKPPushSession& session);
    // Puts the pictures Plimo keeps of `object`'s kit asset into `bundle` in place
    // of its own, which leave something out: a blank or partial picture never
    // replaces a better one. Leaves `bundle` as it is when Plimo has none to give.
    // Requires: runs on the controller's worker queue.
    void keepKitPictures(const SKPSyncObject& object, SKPObjectBundle& bundle);
    // The file cut `cut` ("PNG", "PDF", "SVG") of the kit asset `uuid` as Plimo
    // gives it; none when it gives none, or the document closes while it is asked.
    // Requires: runs on the controller's worker queue.
    std::optional<std::string> kitPicture(const std::string& uuid, const char* cut);
    // Requires: runs on the controller's worker queue.
    void sendBatch(const std::shared_ptr<SKPPushSession>& session, const SyncObjectList& resolutions,
                   const std::string& kitID);
    // Tells the user that the document closed before its push ended.
    void sayPushStopped(const SKPPushSession& session);
    // `notPrepared`: the sync ids of the objects left out because their files could
    // not be written.
    void handlePushReply(const std::shared_ptr<SKPPushSession>& session, const std::optional<nlohmann::json>& result,
                         const std::optional<SKPError>& error, const nlohmann::json& notPrepared);
    // Gives the session's objects named in `notPrepared` (sync ids) and in `errors`
    // (the answer's [{"sketch", "error"}]) their error and adds the item listing
    // them; false when none is named.
    bool addErrorItem(const std::shared_ptr<SKPPushSession>& session, const nlohmann::json& errors,
                      std::vector<SKPStatusItem>& items, const nlohmann::json& notPrepared);
    // Records the name and hash of each copied object Plimo took (those not named
    // in `errors` or `notPrepared`) as synced.
    void recordPastedObjects(const SKPPushSession& session, const nlohmann::json& errors,
                             const nlohmann::json& notPrepared);
    // Downloads the design data of the pull's objects to add, then puts them into
    // the document; with `lookUpMasters`, first the kit masters a paste's layers
    // use (lookUpPastedMasters).
    void fetchPulledData(const std::shared_ptr<SKPPullSession>& session, bool lookUpMasters);
    // Asks the kit for the masters that the pasted layers use and the document
    // lacks, which are then placed as the kit's objects rather than as copies
    // unknown to it; true when the request went (fetchPulledData follows it).
    bool lookUpPastedMasters(const std::shared_ptr<SKPPullSession>& session);
    void addPulledObjects(const std::shared_ptr<SKPPullSession>& session);
    void pasteSessionDidPopulate(const std::shared_ptr<SKPPullSession>& session);
    void pushAllAttempt(int attempt);
    void openErrorList(const nlohmann::json& syncIDs);

    sk::Document& document_;
    sk::PluginCommand& command_;
    SKPManager& manager_;
    std::shared_ptr<SKPStorage> storage_;
    std::shared_ptr<SessionDelegate> sessionDelegate_;
    std::vector<std::shared_ptr<SKPSession>> sessions_;  // flows under way
    std::shared_ptr<SKPSession> lastErrorSession_;       // the objects behind an error item
    nlohmann::json lastErrorIDs_ = nlohmann::json::array();
    int pushRetries_ = 0;  // pushAll waiting for the kit
    nlohmann::json dragItems_ = nlohmann::json::array();
    nlohmann::json copied_;  // {"layers", "symbols"} of the last copy
    nlohmann::json lastAlert_;
    nlohmann::json lastItems_ = nlohmann::json::array();
    QPointer<SKPResolutionController> resolutionController_;
    QPointer<QWidget> errorList_;
    SKPToolbar* toolbar_ = nullptr;
    int selectionCount_ = 0;
    int debugClickCount_ = 0;
    // The worker's waits on the main thread answer to this gate, which the
    // destructor closes before it waits for the worker.
    std::shared_ptr<MainThreadGate> gate_ = std::make_shared<MainThreadGate>();
    QThreadPool queue_;

    SKPButton* kitButton_ = nullptr;
    SKPButton* versionButton_ = nullptr;
    QPushButton* pushButton_ = nullptr;
    QPushButton* pullButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QProgressBar* activityIndicator_ = nullptr;
    QWidget* pickerStackView_ = nullptr;
    QWidget* disabledView_ = nullptr;
    SKPElidingLabel* disabledLabel_ = nullptr;
    QPushButton* disabledButton_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPointer<QWidget> popover_;
    QPointer<SKPKitPicker> kitPicker_;
    QPointer<SKPStatusDetailController> statusController_;
    QPointer<QMenu> versionMenu_;
    QPointer<QMenu> kitMenu_;
};

// The alert that says the document `documentName` closed before its push ended;
// `sent`: after the push had gone to Plimo. Deletes itself when closed.
QMessageBox* makePushStoppedAlert(const QString& documentName, bool sent);

}  // namespace skp
