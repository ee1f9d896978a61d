// The page of one kit as seen from a space: a content navigator titled with the
// kit's name whose column (KitNavigatorColumn) lists the shown version's sections
// with the headings of the selected one, and whose content pages are the kit's: a
// section, the kit overview, a version overview, the recovered items. The column
// follows the version of the content page on show; the title button under the
// kit's name names that version and opens the version menu.
//
// Each version shown is synced at once and, after a sync that ends well, quietly
// again 300 seconds later on the UI clock; the loading bar at the top of the column
// says "Updating", "Up to date" or "Sync failed". A release, installed once, is then
// asked for with the kit's versions (as the page opens, by Sync Now and by the
// banner's "Try again"): that fetch failing shows as a failed sync of it. The page
// listens to the shown version's sync status and to changes of the kit (name,
// permissions, access, sync error) through tokens it holds, so leaving the page
// ends both; both reach it on the GUI thread through the main queue. A kit whose access was revoked, or
// which was deleted, shows its overview and an empty column. The column's
// notification toolbar carries the "Sync error" and " Legacy version" banners.
//
// Destinations inside the kit (KitNavPoints) become page descriptions here: a
// section its page; a version its first active section, or its overview when it
// has none or may not be viewed; an item the page of its section scrolled to it;
// the recovered items their page; none the default version. What cannot be shown
// falls back to the default version.
//
// A right click on a section opens the section menu (open in the browser, copy
// its link and, on an editable draft, rename, move to another kit, delete). The
// menu bar's Kit menu offers "Edit Kit…" and "Recovered Assets"; the content pages'
// options button opens the kit's context menu. GUI thread only.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "Platform/Threading/ObserverList.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"

class QMenu;

namespace plimo {
class AssetImport;
class KitVersion;
class ScopeKit;
class Section;
}  // namespace plimo

namespace plimo::app {

class AlertController;
class BannerItem;
class FlowGridView;
class KitPageDescription;
class LoadingBar;

// Whether the kit can be shown: it is usable, the user lost access, or it is deleted.
enum class KitDisplayState { active, accessRevoked, deleted };

class KitController : public ContentNavigator, public KitVersionMenuDelegate, public KitNavigatorDragDelegate {
    Q_OBJECT

public:
    // Seconds after a good sync before the shown version syncs again, quietly.
    static constexpr double kResyncInterval = 300;

    explicit KitController(QWidget* parent = nullptr);
    ~KitController() override;

    // The kit shown, or none.
    std::shared_ptr<ScopeKit> kit() const { return kit_; }
    // The version of the content page on show, or none.
    std::shared_ptr<KitVersion> version() const { return version_; }
    KitDisplayState displayState() const { return displayState_; }
    // Whether `kit` can be shown: access revoked first, then deleted; active without a kit.
    static KitDisplayState displayState(const ScopeKit* kit);
    // The last sync status of the shown version: "syncing", "error", or another
    // word ("done" until a sync reports).
    QString syncStatus() const { return syncStatus_; }
    // The kit grants editing its content.
    bool canEdit() const { return canEdit_; }
    // Whether a quiet re-sync is pending (or the one it started is running).
    bool hasSyncTimer() const { return syncTimer_.has_value(); }
    LoadingBar* loadingBar() const { return loadingBar_; }
    KitNavigatorColumn* column() const { return column_; }

    void restoreState() override;
    void saveState() override;
    void refresh() override;
    Page* makePage(const std::shared_ptr<PageDescription>& description) override;

    // Shows `target` inside the kit: offers it to the page on show first, then
    // pushes the description it leads to. None goes to the default version.
    void goTo(const std::optional<SubNavPoint>& target, bool animated);
    void goTo(const SubNavPoint& target, bool animated) override { goTo(std::optional<SubNavPoint>(target), animated); }
    // The description `target` leads to, without pushing it; none without a kit.
    std::shared_ptr<KitPageDescription> pageDescription(const std::optional<SubNavPoint>& target) const;

    // Why the shown version's last sync failed: the failure's code and message.
    struct SyncFailure {
        SyncError::Code code = SyncError::Code::unknown;
        QString message;
    };
    // Takes `status` as the shown version's latest sync status; "error" comes with
    // its failure, which the "Sync error" banner explains until a sync succeeds.
    void handleSyncStatus(const QString& status, const std::optional<SyncFailure>& failure = std::nullopt);
    const std::optional<SyncFailure>& syncFailure() const { return syncFailure_; }
    // Syncs the shown version; `quiet` (the re-sync timer) keeps the bar closed.
    void runSync(bool quiet);
    // Forgets the shown version's sync tokens and syncs it afresh a second later.
    void resetVersionContentSync();

    // Recomputes whether the kit can be shown (revoked before deleted).
    KitDisplayState updateDisplayState();
    // Empties the column and shows the kit overview; `clearingHistory` first
    // empties the inner history.
    void showDisplayState(bool clearingHistory);
    // Rebuilds the banners of the column's notification toolbar.
    void updateBanners();
    // The alert offered for a legacy local kit; for any other sync error of the kit,
    // or a failed sync of the shown version, an alert that says why.
    void showLegacyLocalKitAlert();
    void clearLegacyLocalKitError();
    // What the sync error alert says; empty when nothing failed.
    QString syncErrorReason() const;

    // The menu of a right click on `section`'s header; null without a kit.
    std::unique_ptr<QMenu> makeSectionMenu(const std::shared_ptr<Section>& section);
    void beginRenamingSection(const Section& section);
    // Moves `section` into the shared draft of the kit `kitID` and tells of it in a
    // "Section Moved" banner that opens the moved section. A refused move shows why.
    void moveSection(const std::shared_ptr<Section>& section, const std::string& kitID);
    // Asks, then deletes `section` (only a section of the editable shared draft).
    void confirmDeleteSection(const std::shared_ptr<Section>& section);

    // The title button: the version menu of the kit (none without a kit).
    void titleSelected() override { showVersionMenu(); }
    KitVersionMenu* showVersionMenu();
    void kitVersionMenuDidSelect(KitVersionMenu& menu, const std::shared_ptr<KitVersion>& version) override;

    // How the grids of the kit's content pages lay out: sections inset 16 at the
    // bottom, 4 between the items of a row, 2 between rows. A page's own section
    // insets, set after apply(), replace the default ones.
    struct FlowLayout {
        QMargins sectionInsets;
        int itemSpacing = 0;
        int lineSpacing = 0;
        void apply(FlowGridView& grid) const;
    };
    static FlowLayout makeFlowLayout();

    // --- Drags in the navigator, on the editable shared draft only. A section's
    // header dragged up or down moves the section before the one the insertion bar
    // marks (or to the end, over the insert header); the sections from there on are
    // numbered again. Items, files and other programs' data dropped onto a header
    // go into that section: from other programs through the dashboard's import
    // ("Added assets"); our items are moved ("Moved Items") or, with Alt, copied,
    // asking duplicate or reference when references are possible. Items of the
    // section shown are refused.
    struct ReorderSource {
        int index;
        double cursorOffset;  // the header's top less the pointer's y
    };
    std::optional<ReorderSource> reorderSource() const { return reorderSource_; }
    std::optional<int> reorderTarget() const { return reorderTarget_; }
    // The section index whose header is shaded as the drop's target.
    std::optional<int> dropSection() const { return dropSection_; }
    // The alert of the last Alt drop that asked, while it is open.
    AlertController* duplicateOrReferenceAlert() const;

    bool navigatorSectionDragShouldBegin(int index, double cursorOffset) override;
    void navigatorSectionDragEnded() override;
    Qt::DropAction navigatorDragUpdated(const QDropEvent& event) override;
    bool navigatorPerformDrop(const QDropEvent& event) override;
    void navigatorDragExited() override;

    // Opens the kit settings panel over the dashboard.
    void showKitSettings();
    // Shows the draft's items that lost their section; "Recovered Assets", with their
    // number when there are any, is the command's title.
    void showRecoveredAssets();
    QString recoveredAssetsTitle() const;

    void leaveEditMode() override;
    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;
    bool shouldPush(const PageDescription& description) override;
    bool canNavigate(const PageDescription& description) override;
    void didChangeCurrentPage(Page* page) override;

private:
    class KitWatch;
    struct Target;  // what queued notifications reach, only while this page lives

    void setVersion(std::shared_ptr<KitVersion> version);
    bool canDrag() const;
    void reorderDragMoved(const QPoint& point);
    void setDropSection(std::optional<int> index);
    bool performReorder();
    bool performItemDrop(const QDropEvent& event);
    void copyItems(const std::shared_ptr<AssetImport>& import, const std::shared_ptr<Section>& section, bool reference);
    void versionDidChange(const std::shared_ptr<KitVersion>& previous);
    void kitDidChange();
    void invalidateSyncTimer();
    void scheduleSyncTimer();
    void updateTitleButton();
    void openSection(const std::shared_ptr<Section>& section, bool open);
    std::shared_ptr<BannerItem> makeSyncErrorBanner();
    std::shared_ptr<BannerItem> makeLegacyVersionBanner();

    std::shared_ptr<Target> target_;
    KitNavigatorColumn* column_;
    LoadingBar* loadingBar_;
    KitDisplayState displayState_ = KitDisplayState::active;
    std::shared_ptr<ScopeKit> kit_;
    std::shared_ptr<KitVersion> version_;
    std::optional<UIClock::TimerId> syncTimer_;  // set while quiet: pending, or spent and its sync running
    QString syncStatus_ = QStringLiteral("done");
    std::optional<SyncFailure> syncFailure_;
    bool canEdit_ = false;
    std::shared_ptr<BannerItem> alternateVersionItem_;  // made once, on first use
    std::shared_ptr<KitWatch> kitWatch_;
    std::optional<ObservationToken> syncObservation_;
    std::optional<ReorderSource> reorderSource_;
    std::optional<int> reorderTarget_;
    std::optional<int> dropSection_;
    QPointer<QObject> duplicateOrReferenceAlert_;
};

}  // namespace plimo::app
