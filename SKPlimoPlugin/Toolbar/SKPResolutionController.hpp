// The sheet in which the user reviews what a push or a pull will change before it
// runs: a 220-wide navigation list of groups (by kit section or by asset type)
// with tri-state checkboxes and badges, the resolution list of the selected
// group's objects under collapsible part headers, and a footer with the summary
// line, Cancel (Escape) and Confirm (Return). The push and pull sheets derive from
// it and give the title, the Confirm title, the summary and the answers.
//
// The state lives in the session's resolution model; the sheet keeps only the
// selected group. Window-modal over the document window; main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Sync/SKPResolutionManager.hpp"
#include "SKPlimoPlugin/Toolbar/SKPPreviewGenerator.hpp"

class QFontMetrics;
class QLabel;
class QListView;
class QPushButton;

namespace sk {
class Document;
}

namespace skp {

class SKPManager;
class SKPSession;
class ResolutionNavigationModel;
class ResolutionListModel;

// Row heights of the resolution list: a change with a warning, a change, anything else.
inline constexpr int kChangeRowWithWarningHeight = 256;
inline constexpr int kChangeRowHeight = 204;
inline constexpr int kAssetRowHeight = 60;
inline constexpr int kNavigationWidth = 220;

// Where a change row (`row`) shows its button for resolution `type`, and where a
// one-sided row or a group shows its checkbox.
QRect resolutionButtonRect(const QRect& row, std::int32_t type);
QRect resolutionCheckboxRect(const QRect& row);
// Where a one-sided row shows its preview or swatch, and where a change row shows
// its current or replacement side.
QRect resolutionPreviewRect(const QRect& row);
QRect resolutionSideRect(const QRect& row, bool replacement);
// Whose side of a change row a side is: "Plimo" or "This document". A change
// row shows the current side (where the change lands) on the left and the
// replacement on the right.
QString resolutionSideOwner(bool plimoSide);
// What a change row shows beside a side's owner in `width` pixels of `metrics`: the
// last part of the side's name and the type in parentheses ("Orange (Color)"), the
// name alone when both do not fit, the name cut in the middle when it alone does not.
QString resolutionSideDetail(const nlohmann::json& data, const SKPSyncObject& object, const QFontMetrics& metrics,
                             int width);
// A one-sided row's title: the object's name, or a colour's hex value.
QString oneSidedTitle(const SKPSyncObject& object);

// The summary line of a push or pull sheet for the session's current choices.
std::string resolutionSummary(const SKPSession& session, bool push);

class SKPResolutionController : public QDialog {
    Q_OBJECT
public:
    SKPResolutionController(std::shared_ptr<SKPSession> session, QWidget* parent);
    ~SKPResolutionController() override;

    const std::shared_ptr<SKPSession>& session() const { return session_; }
    SKPResolutionManager& resolutionManager() { return manager_; }
    const std::shared_ptr<SKPResolutionContainer>& selectedContainer() const { return selectedContainer_; }

    // The delegate's answers (set by the toolbar controller).
    std::function<void(SKPResolutionController&)> didCancel;
    std::function<void(SKPResolutionController&, const std::shared_ptr<SKPSession>&)> didFinish;

    // Closes the sheet for good (its delegate ended it); no cancel follows.
    void endSheet();

    // Hand the sheet's end to the delegate: the session to apply, or a cancel.
    virtual void confirmSelected();
    virtual void cancelSelected();
    // Follows the model in the navigation list; the sheets then write the summary.
    virtual void updateSummary();

    // Where the rows' previews come from (the plug-in's manager unless replaced).
    void setPreviewSource(PreviewSource source);
    // The preview of `object`'s side, requested once for the sheet's life; null
    // until it arrives, when the list repaints.
    QImage preview(const SKPSyncObject& object, SKPPreviewGenerator::Type side);

    // What a user's clicks do, also for scripts and tests.
    // Selects the group at `path` (ignored for an empty group).
    void selectContainer(IndexPath path);
    // The group's checkbox was clicked; answers the state it now shows.
    int toggleContainer(IndexPath path);
    // A one-sided row was clicked: 1 becomes 0, anything else 1.
    void toggleObject(IndexPath path);
    // A change row's button chose `type`.
    void chooseResolution(IndexPath path, std::int32_t type);
    // A part header's Show/Hide.
    void toggleExpansion(int part);
    void setGroupByType(bool byType);

    // The sheet as JSON: title, confirm, summary, groups, rows of the selected group
    // (a change row with its "sides", left then right).
    nlohmann::json state() const;
    // The previews of every object of the session, each side asked for once:
    // {sync id: {"type", "name", "document", "plimo"}}, each side {"width", "height",
    // "shown" (its pixels that are not transparent)}, or null while it has not arrived.
    nlohmann::json previewState();
    // Scripts name objects by sync id and groups by their place in the list.
    bool resolveSyncID(const std::string& syncID, std::int32_t type);
    bool toggleGroupAt(int index);
    // Shows (or hides) the selected group's collapsible part.
    bool toggleSkippedPart();

    QListView& navigationList() { return *navigationList_; }
    QListView& resolutionList() { return *resolutionList_; }
    QLabel& summaryLabel() { return *summaryLabel_; }
    QPushButton& confirmButton() { return *confirmButton_; }
    QPushButton& cancelButton() { return *cancelButton_; }

protected:
    void setTitles(const QString& title, const QString& confirm);
    void reject() override;

private:
    void buildViews();
    void selectFirstContainer();
    std::vector<IndexPath> groupPaths() const;

    std::shared_ptr<SKPSession> session_;
    SKPResolutionManager& manager_;
    std::shared_ptr<SKPResolutionContainer> selectedContainer_;
    IndexPath selectedPath_;
    std::unique_ptr<ResolutionNavigationModel> navigationModel_;
    std::unique_ptr<ResolutionListModel> listModel_;
    std::unique_ptr<SKPPreviewCache> previews_;
    QLabel* titleLabel_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QListView* navigationList_ = nullptr;
    QListView* resolutionList_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* sectionsButton_ = nullptr;
    QPushButton* typesButton_ = nullptr;
    bool ended_ = false;
};

// The push sheet: "↑ Push to Plimo", Confirm "Push".
class SKPPushController : public SKPResolutionController {
    Q_OBJECT
public:
    SKPPushController(std::shared_ptr<SKPSession> session, QWidget* parent);
    void updateSummary() override;
};

// The pull sheet: "↓ Pull from Plimo", Confirm "Pull".
class SKPPullController : public SKPResolutionController {
    Q_OBJECT
public:
    SKPPullController(std::shared_ptr<SKPSession> session, QWidget* parent);
    void updateSummary() override;
};

}  // namespace skp
