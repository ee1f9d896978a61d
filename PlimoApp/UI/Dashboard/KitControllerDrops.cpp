// The kit page's part in the navigator's drags: reordering sections and dropping
// items, files and other programs' data onto a section.
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <exception>

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/Pasteboard/PasteboardMimeData.hpp"
#include "PlimoApp/Pasteboard/QtDragInfo.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DuplicateOrReferencePrompt.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"

namespace plimo::app {
namespace {

// With no current session both steps are skipped, and the callers carry on as usual.
void saveAndPushNavigatorDrop() {
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->saveMainMOC();
        session->push();
    }
}

const Metrics::Properties kNavigatorDropTarget{{"target", "Section Navigator"}};

}  // namespace

// Gives null once the stored pointer is empty or holds some other kind of object, so callers must
// check the result.
AlertController* KitController::duplicateOrReferenceAlert() const {
    return qobject_cast<AlertController*>(duplicateOrReferenceAlert_.data());
}

// Version number 0 alone takes drags; version 3, say, refuses them even with canEdit_ set.
// KitNavigatorColumn::canEdit makes the same test for the column's own edits, so the two should
// change together.
bool KitController::canDrag() const { return canEdit_ && version_ && version_->versionNumber() == 0; }

// The column asks this before it builds a section's drag data, and false means no drag starts.
// Setting reorderSource_ is what makes navigatorDragUpdated treat the moves that follow as a
// reorder.
bool KitController::navigatorSectionDragShouldBegin(int index, double cursorOffset) {
    if (!canDrag() || !column_->model().section(index)) {
        return false;
    }
    reorderSource_ = ReorderSource{index, cursorOffset};
    return true;
}

// Both ends must be forgotten here. A source left behind would make the next drag of items count
// as a section reorder.
void KitController::navigatorSectionDragEnded() {
    column_->hideInsertionBar();
    reorderSource_.reset();
    reorderTarget_.reset();
}

void KitController::reorderDragMoved(const QPoint& point) {
    if (!canDrag() || !reorderSource_) {
        return;
    }
    // The index may be one past the last section, which is the insert header and stands for the
    // end of the list. With sections 0 to 3 and section 1 dragged, indexes 1 and 2 clear the
    // target, while 0, 3 and the insert header's 4 set it.
    const int index = column_->sectionIndexAt(point);
    // Before itself or before the section after it, the section would not move.
    if (index >= 0 && index != reorderSource_->index && index != reorderSource_->index + 1) {
        reorderTarget_ = index;
        column_->showInsertionBar(column_->sectionFrame(index));
    } else {
        reorderTarget_.reset();
        column_->hideInsertionBar();
    }
}

// The column calls this on every move and once more at the drop itself, so the state that
// navigatorPerformDrop reads belongs to the final pointer position. IgnoreAction at that last call
// means the drop is not performed.
Qt::DropAction KitController::navigatorDragUpdated(const QDropEvent& event) {
    if (reorderSource_) {
        reorderDragMoved(event.position().toPoint());
        return reorderTarget_ ? Qt::MoveAction : Qt::IgnoreAction;
    }
    if (!canDrag()) {
        return Qt::IgnoreAction;
    }
    const int index = column_->sectionIndexAt(event.position().toPoint());
    // A point outside all rows gives -1, which becomes no section and so also puts out the old
    // highlight.
    setDropSection(index >= 0 ? std::optional<int>(index) : std::nullopt);
    return dropSection_ ? Qt::CopyAction : Qt::IgnoreAction;
}

void KitController::setDropSection(std::optional<int> index) {
    // The insert header takes no drops.
    if (index && *index >= column_->model().sectionCount()) {
        index.reset();
    }
    // Moves within one section end here, so its header is not switched off and on again.
    if (index == dropSection_) {
        return;
    }
    // The old header is found through dropSection_, so this has to run before the new index is
    // stored.
    if (KitNavigatorSectionHeader* previous = dropSection_ ? column_->headerAt(*dropSection_) : nullptr) {
        previous->setDropTarget(false);
    }
    dropSection_ = index;
    if (KitNavigatorSectionHeader* next = dropSection_ ? column_->headerAt(*dropSection_) : nullptr) {
        next->setDropTarget(true);
    }
}

// The column calls this after each drop as well as on leaving, and only once navigatorPerformDrop
// has read the targets that are cleared here. The reorder source stays, so a section dragged out
// and back in can still be placed.
void KitController::navigatorDragExited() {
    setDropSection(std::nullopt);
    if (reorderSource_) {
        // Outside the navigator a section drag lands nowhere.
        reorderTarget_.reset();
        column_->hideInsertionBar();
    }
}

bool KitController::navigatorPerformDrop(const QDropEvent& event) {
    // A section's drag starts only from a header of this navigator, which set the
    // reorder source; it is the only drag carrying a section.
    const std::string_view sectionType = mimeTypes("com.plimoapp.section").front();
    if (reorderSource_ && event.mimeData() != nullptr &&
        event.mimeData()->hasFormat(
            QString::fromUtf8(sectionType.data(), static_cast<qsizetype>(sectionType.size())))) {
        return performReorder();
    }
    return performItemDrop(event);
}

// Works on the targets left by the last navigatorDragUpdated. With A, B, C, D ordered 1, 2, 3, 4
// and D dropped on B, D takes 2, B becomes 3 and C becomes 4, while A keeps 1.
bool KitController::performReorder() {
    KitNavigatorModel& model = column_->model();
    if (!reorderSource_ || !reorderTarget_) {
        return false;
    }
    const std::shared_ptr<Section> moved = model.section(reorderSource_->index);
    if (!moved) {
        return false;
    }
    if (const std::shared_ptr<Section> target = model.section(*reorderTarget_)) {
        // The moved section takes the target's place; the target and every section
        // after it move one on. Those before keep their numbers.
        double order = target->displayOrder();
        // Collected before any order is changed, so the walk by index sees the sequence the user
        // dropped into. The moved section is left out, or it would be numbered twice.
        std::vector<std::shared_ptr<Section>> following;
        for (int index = *reorderTarget_; index < model.sectionCount(); ++index) {
            if (std::shared_ptr<Section> section = model.section(index);
                section && section->objectID() != moved->objectID()) {
                following.push_back(std::move(section));
            }
        }
        moved->setDisplayOrder(order);
        moved->markModified();
        // The count goes up before each use: after a moved section at 2.5, the next ones get 3.5
        // and 4.5, whatever gaps they had before.
        for (const std::shared_ptr<Section>& section : following) {
            section->setDisplayOrder(++order);
            section->markModified();
        }
    } else {
        // No section at the target index means the insert header, so the section goes last: after
        // orders 1, 2 and 5 it gets 6.
        const std::shared_ptr<Section> last = model.section(model.sectionCount() - 1);
        moved->setDisplayOrder((last ? last->displayOrder() : 0) + 1);
        moved->markModified();
    }
    saveAndPushNavigatorDrop();
    Metrics::track("Reordered Section");
    model.refetch();
    return true;
}

// Sends a drop one of three ways: data from outside goes to the dashboard's importer, our own
// items with Alt held are copied or referenced, and other items of our own are moved. Each false
// return comes before anything has been changed.
bool KitController::performItemDrop(const QDropEvent& event) {
    KitNavigatorModel& model = column_->model();
    if (!dropSection_ || *dropSection_ >= model.sectionCount()) {
        return false;
    }
    const std::shared_ptr<Section> section = model.section(*dropSection_);
    if (!section) {
        return false;
    }
    const QtDragInfo drag(event.mimeData(), QtDragInfo::nextIdentity());
    const std::shared_ptr<AssetImport> import = AssetImport::from(drag);
    if (!import) {
        return false;
    }
    // Our own drags carry our own mime data object; anything else comes from
    // another program (or another instance, whose items arrive by their links).
    const bool fromInside =
        event.source() != nullptr || qobject_cast<const PasteboardMimeData*>(event.mimeData()) != nullptr;
    if (!fromInside) {
        // Files or data from another program: the dashboard imports them.
        DashboardController* dashboard = DashboardController::current();
        if (dashboard == nullptr) {
            return false;
        }
        dashboard->imports().processImport(import, section, nullptr);
        Metrics::track("Added assets", kNavigatorDropTarget);
        return true;
    }
    // This test precedes the one for Alt, so our own items dropped on the section already open are
    // refused for copying as well as for moving.
    const std::shared_ptr<Section> shown = model.expandedSection();
    if (import->items.empty() || (shown && shown->objectID() == section->objectID())) {
        return false;
    }
    if (event.modifiers().testFlag(Qt::AltModifier)) {
        if (version_ && import->canCreateReferences(*version_)) {
            // The answer may come long after the drop. The import is kept alive for it, but the
            // page and the section are not: if either is gone by then, nothing is copied.
            QPointer<KitController> self(this);
            duplicateOrReferenceAlert_ = presentDuplicateOrReferenceAlert(
                this, [self, import, weak = std::weak_ptr<Section>(section)](bool reference) {
                    if (const std::shared_ptr<Section> target = weak.lock(); self && target) {
                        self->copyItems(import, target, reference);
                    }
                });
        } else {
            copyItems(import, section, false);
        }
        // Reached while the prompt may still be open, so the drop counts as taken whatever the
        // user then chooses.
        return true;
    }
    import->moveItems(*section, nullptr);
    saveAndPushNavigatorDrop();
    Metrics::track("Moved Items", kNavigatorDropTarget);
    return true;
}

// Runs straight from the drop or later from the prompt's answer. A failed copy returns before the
// save, so nothing is pushed for it.
void KitController::copyItems(const std::shared_ptr<AssetImport>& import, const std::shared_ptr<Section>& section,
                              bool reference) {
    try {
        import->copyItems(*section, nullptr, reference);
    } catch (const std::exception& error) {
        // The section stays as it was; nothing is reported.
        log::debug(std::string("Navigator drop: copy failed: ") + error.what());
        return;
    }
    saveAndPushNavigatorDrop();
}

}  // namespace plimo::app
