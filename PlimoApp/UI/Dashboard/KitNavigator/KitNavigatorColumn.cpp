/*
 * Shows a kit version's sections, headings and insert header as rows, and turns clicks, renames,
 * new names and drags on them into signals, model edits or calls to a drag delegate. setVersion
 * fills the model and reload builds the widgets from it; later model changes pass through
 * reloadIfRowsChanged, which rebuilds only when the row ids differ. Drags over the content reach
 * the delegate through eventFilter, and the delegate asks back which section lies under a point.
 * Section indexes start at 0, and the insert header, when shown, takes the number after the last
 * section.
 */
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/EventExtensions.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/ViewExtensions.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"

namespace plimo::app {
namespace {

// Saves the main context and asks for a push, as every edit of the column does.
void saveAndPushColumnEdit() {
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->saveMainMOC();
        session->push();
    }
}

// Carries a heading's id on its cell. eventFilter knows a heading cell by this property being set,
// so the other rows must not have it.
const char* const kColumnHeadingProperty = "plimoHeadingRow";

}  // namespace

KitNavigatorColumn::KitNavigatorColumn(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setObjectName(QStringLiteral("kitNavigatorColumn"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new QVBoxLayout(content_);
    rows_->setContentsMargins(0, 6, 0, 12);
    rows_->setSpacing(0);
    setWidget(content_);
    // The column lies on the navigator's grey: a scroll area fills its viewport and its
    // widget with the palette's white, which would stop the grey below the title.
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    // Drops are taken by the content widget, not the scroll area, so event positions are in the
    // same coordinates as the rows' geometry, however far the column is scrolled.
    content_->setAcceptDrops(true);
    content_->installEventFilter(this);
    connect(&model_, &KitNavigatorModel::contentChanged, this, &KitNavigatorColumn::reloadIfRowsChanged);
}

KitNavigatorColumn::~KitNavigatorColumn() = default;

// The ids stand in row order, so a swap of two sections counts as a change just as an added row
// does. The insert header's "+" makes its coming and going count too.
std::vector<std::string> KitNavigatorColumn::rowIDs() const {
    std::vector<std::string> ids;
    for (const KitNavigatorModel::Row& row : model_.rows()) {
        switch (row.kind) {
        case KitNavigatorModel::Row::Kind::section: ids.push_back(row.section->id()); break;
        case KitNavigatorModel::Row::Kind::heading: ids.push_back(row.heading->id()); break;
        case KitNavigatorModel::Row::Kind::insertHeader: ids.emplace_back("+"); break;
        }
    }
    return ids;
}

void KitNavigatorColumn::reloadIfRowsChanged() {
    // Names follow on their own; only a change of rows makes them again, which
    // would end a rename under way.
    if (rowIDs() != shownRowIDs_) {
        reload();
    }
}

void KitNavigatorColumn::setVersion(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<KitVersion>& version,
                                    bool canEdit) {
    // The kit and its grant are stored first because canEdit, called below, reads them along with
    // the model's version.
    kit_ = kit;
    kitGrantsEditing_ = canEdit;
    // Keeps the model's contentChanged from rebuilding rows halfway through; the single reload at
    // the end covers both changes to the model.
    const QSignalBlocker quiet(&model_);
    if (model_.version() != version || !version) {
        model_.setVersion(Session::current(), version);
    }
    // The parameter canEdit hides the method of that name, hence this->. The parameter is only the
    // kit's grant, while the method also needs a live kit and version number 0.
    model_.setShowsInsertHeader(this->canEdit());
    reload();
}

// The kit is held weakly, so editing ends by itself once the kit is gone.
bool KitNavigatorColumn::canEdit() const {
    const std::shared_ptr<KitVersion> version = model_.version();
    return !kit_.expired() && kitGrantsEditing_ && version && version->versionNumber() == 0;
}

void KitNavigatorColumn::reload() {
    // Takes out the closing stretch as well, which is a layout item without a widget.
    while (QLayoutItem* row = rows_->takeAt(0)) {
        // Later: a row may be the one whose key press is being handled.
        if (QWidget* widget = row->widget()) {
            // Deletion waits for the event loop, so the old row is hidden now or it would show
            // among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete row;
    }
    // The old rows still exist at this point; emptying the lists keeps lookups by index or section
    // from finding them.
    headers_.clear();
    headingCells_.clear();
    insertHeader_ = nullptr;
    const std::shared_ptr<Section> expanded = model_.expandedSection();
    for (const KitNavigatorModel::Row& row : model_.rows()) {
        switch (row.kind) {
        case KitNavigatorModel::Row::Kind::section: {
            auto* header = new KitNavigatorSectionHeader(content_);
            header->setDelegate(this);
            header->configure(row.section);
            header->setSelected(expanded && expanded->objectID() == row.section->objectID());
            header->installEventFilter(this);
            // A weak pointer, so a header does not keep its section alive; a click after the
            // section has gone does nothing.
            const std::weak_ptr<Section> weak = row.section;
            connect(header, &KitNavigatorSectionHeader::clicked, this, [this, weak] {
                if (const std::shared_ptr<Section> chosen = weak.lock()) {
                    // Selecting comes before the signal, so listeners find the section already
                    // expanded. It may rebuild the rows and retire the very header that was
                    // clicked, which the delayed deletion in reload allows for.
                    setSelectedSection(chosen);
                    emit sectionChosen(chosen);
                }
            });
            rows_->addWidget(header);
            headers_.push_back(header);
            break;
        }
        case KitNavigatorModel::Row::Kind::heading: {
            auto* cell = new KitHeaderCell(content_);
            cell->configure(row.heading);
            cell->setProperty(kColumnHeadingProperty, toQString(row.heading->id()));
            cell->installEventFilter(this);
            rows_->addWidget(cell);
            headingCells_.push_back(cell);
            break;
        }
        case KitNavigatorModel::Row::Kind::insertHeader:
            insertHeader_ = new KitNavigatorInsertHeader(content_);
            insertHeader_->setDelegate(this);
            rows_->addWidget(insertHeader_);
            break;
        }
    }
    // Records what is now on screen, for reloadIfRowsChanged to compare with. Without it each
    // later model change would rebuild the rows.
    shownRowIDs_ = rowIDs();
    rows_->addStretch(1);
}

// Sections are matched by object id, so a different instance of the same section still finds its
// header. Null means it has no row at present.
KitNavigatorSectionHeader* KitNavigatorColumn::header(const Section& section) const {
    for (KitNavigatorSectionHeader* header : headers_) {
        if (const std::shared_ptr<Section> shown = header->section();
            shown && shown->objectID() == section.objectID()) {
            return header;
        }
    }
    return nullptr;
}

void KitNavigatorColumn::setSelectedSection(const std::shared_ptr<Section>& section) {
    {
        // The model's signal is held back while the expanded section changes, and the check for
        // changed rows is made once, just below.
        const QSignalBlocker quiet(&model_);
        model_.setExpandedSection(section);
    }
    reloadIfRowsChanged();
    // Needed even after no rebuild, when the headers still carry the old selection. A null section
    // deselects them all.
    for (KitNavigatorSectionHeader* header : headers_) {
        const std::shared_ptr<Section> shown = header->section();
        header->setSelected(section && shown && shown->objectID() == section->objectID());
    }
}

void KitNavigatorColumn::beginRenaming(const Section& section) {
    if (KitNavigatorSectionHeader* shown = header(section); shown != nullptr && canEdit()) {
        shown->startRenaming();
    }
}

// The point is in the content widget's coordinates. With three sections and the insert header the
// results run from 0 to 3, where 3 is the insert header; a point below the last row gives -1.
int KitNavigatorColumn::sectionIndexAt(const QPoint& point) const {
    const int count = static_cast<int>(headers_.size()) + (insertHeader_ != nullptr ? 1 : 0);
    for (int index = 0; index < count; ++index) {
        if (sectionFrame(index).contains(point)) {
            return index;
        }
    }
    return -1;
}

// The insert header's index gives null here, as does any index out of range, so callers must
// check.
KitNavigatorSectionHeader* KitNavigatorColumn::headerAt(int index) const {
    return index >= 0 && index < static_cast<int>(headers_.size()) ? headers_[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

QRect KitNavigatorColumn::sectionFrame(int index) const {
    const int sections = static_cast<int>(headers_.size());
    if (index == sections && insertHeader_ != nullptr) {
        return insertHeader_->geometry();
    }
    KitNavigatorSectionHeader* header = headerAt(index);
    if (header == nullptr) {
        return {};
    }
    // The section runs down to the next section's header, the insert header, or its
    // last heading row.
    int bottom = header->geometry().bottom();
    if (QWidget* next = index + 1 < sections ? headerAt(index + 1) : static_cast<QWidget*>(insertHeader_)) {
        // QRect corners are inclusive, hence the 1 taken off. A header at y 40 with the next one
        // at y 130 gives a bottom of 129, a frame 90 high with no gap or overlap.
        bottom = next->geometry().top() - 1;
    } else if (!headingCells_.empty() && header->isSelected()) {
        // For the last section when there is no insert header. The heading rows count as its own
        // only while it is selected.
        bottom = std::max(bottom, headingCells_.back()->geometry().bottom());
    }
    return QRect(QPoint(0, header->geometry().top()), QPoint(content_->width() - 1, bottom));
}

void KitNavigatorColumn::showInsertionBar(const QRect& frame) {
    // Made on first use as a child of the content but outside the layout, so reload, which takes
    // away layout items only, leaves it in place.
    if (insertionBar_ == nullptr) {
        insertionBar_ = new QWidget(content_);
        insertionBar_->setObjectName(QStringLiteral("sectionInsertionBar"));
        insertionBar_->setAttribute(Qt::WA_TransparentForMouseEvents);
        insertionBar_->setAutoFillBackground(true);
    }
    // The colour is read at each showing, so a theme changed since the last one is followed.
    QPalette palette = insertionBar_->palette();
    palette.setColor(QPalette::Window, ThemeManager::shared().current()->primaryColor());
    insertionBar_->setPalette(palette);
    // Leaves 8 on either side: a column 240 wide gets a bar of 224. One narrower than 16 gets
    // width 0 instead of a negative one.
    insertionBar_->setGeometry(8, frame.top(), std::max(0, width() - 16), 2);
    // Rows built after the bar are stacked above it, so it has to be raised each time.
    insertionBar_->raise();
    insertionBar_->show();
}

void KitNavigatorColumn::hideInsertionBar() {
    if (insertionBar_ != nullptr) {
        insertionBar_->hide();
    }
}

// Serves three kinds of watched widgets: the content for drags, section headers for their menus
// and heading cells for clicks. Whatever is not handled goes on to the scroll area.
bool KitNavigatorColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && dragDelegate_ != nullptr) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The cast holds for both cases because Qt derives QDragEnterEvent from
            // QDragMoveEvent.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const Qt::DropAction action = dragDelegate_->navigatorDragUpdated(*drag);
            if (action == Qt::IgnoreAction) {
                // Entering is accepted so that the moves that follow are heard.
                drag->setDropAction(Qt::IgnoreAction);
                if (event->type() == QEvent::DragEnter) {
                    drag->accept();
                } else {
                    drag->ignore();
                }
            } else {
                drag->setDropAction(action);
                drag->accept();
            }
            return true;
        }
        case QEvent::DragLeave: dragDelegate_->navigatorDragExited(); return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Asked again at the drop point, because the delegate performs the drop from the
            // targets this call sets.
            const Qt::DropAction action = dragDelegate_->navigatorDragUpdated(*drop);
            const bool taken = action != Qt::IgnoreAction && dragDelegate_->navigatorPerformDrop(*drop);
            // Must follow the drop, since it clears those targets. It runs for refused drops too,
            // so no highlight or insertion bar is left behind.
            dragDelegate_->navigatorDragExited();
            if (taken) {
                // The drag's source learns this action. For items it is CopyAction, even when the
                // delegate itself moves them to the section.
                drop->setDropAction(action);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default: break;
        }
    }
    if (event->type() == QEvent::ContextMenu) {
        if (auto* header = qobject_cast<KitNavigatorSectionHeader*>(watched)) {
            if (const std::shared_ptr<Section> section = header->section()) {
                // A listener may change the rows while it handles the menu, and the header may be
                // deleted before the signal returns.
                const QPointer<KitNavigatorSectionHeader> shown(header);
                emit sectionMenuRequested(section, static_cast<QContextMenuEvent*>(event)->globalPos());
                // The menu held the pointer while it was open, so the header heard no
                // leave: its hover look follows where the pointer is now.
                if (shown) {
                    shown->setHighlighted(isMouseInside(shown));
                }
            }
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QVariant id = watched->property(kColumnHeadingProperty);
        if (id.isValid()) {
            // The heading is looked up by id among the model's present rows. If it is no longer
            // there no signal goes out, but the click still counts as handled.
            const std::string headingID = toStdString(id.toString());
            for (const KitNavigatorModel::Row& row : model_.rows()) {
                if (row.heading && row.heading->id() == headingID) {
                    emit headingChosen(row.heading);
                    // A listener may have changed the model's rows, so the loop must not go on
                    // over them.
                    break;
                }
            }
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Scrolling moves headers away under a resting pointer without a leave event, so hover looks are
// checked again here. It only ever takes the look away, and skips selected headers. The base call
// comes first so that positions are mapped after the move.
void KitNavigatorColumn::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    const QPoint pointer = QCursor::pos();
    for (KitNavigatorSectionHeader* header : headers_) {
        if (header->isHighlighted() && !header->isSelected()) {
            header->setHighlighted(header->isVisible() && header->rect().contains(header->mapFromGlobal(pointer)));
        }
    }
}

bool KitNavigatorColumn::sectionHeaderShouldBeginEditing(KitNavigatorSectionHeader&) { return canEdit(); }

// Spaces at the ends go before the length is measured, so they do not count towards the limit, and
// a name exactly at the limit is kept whole. Empty text is not turned away: it is stored unless
// the name is already empty.
void KitNavigatorColumn::sectionHeaderDidEndEditing(KitNavigatorSectionHeader& header, const QString& text) {
    const std::shared_ptr<Section> section = header.section();
    QString trimmed = text.trimmed();
    if (trimmed.size() > Config::kMaxNameLength) {
        // The longest name allowed is kept; the shake tells that the rest went.
        trimmed.truncate(Config::kMaxNameLength);
        shake(&header);
    }
    const std::string name = toStdString(trimmed);
    // The right to edit is checked again because it may have ended while the field was open. An
    // unchanged name stops here, so that leaving the field causes no save or push.
    if (!section || !canEdit() || name == section->name()) {
        return;
    }
    section->setName(name);
    section->markModified();
    saveAndPushColumnEdit();
}

void KitNavigatorColumn::sectionHeaderDidCancelEditing(KitNavigatorSectionHeader& header) {
    // The name as it is stored comes back; leaving the field then changes nothing.
    if (const std::shared_ptr<Section> section = header.section()) {
        header.textField()->setText(toQString(section->displayName()));
    }
    header.textField()->clearFocus();
}

void KitNavigatorColumn::sectionHeaderDragEnded() {
    if (dragDelegate_ != nullptr) {
        dragDelegate_->navigatorSectionDragEnded();
    }
}

// The section's id travels as compact JSON under the key "uuid".
// KitController::navigatorPerformDrop looks for this same first type to tell a section drag, so
// both must go on using the same one.
std::unique_ptr<QMimeData> KitNavigatorColumn::sectionPasteboardData(const Section& section) {
    auto data = std::make_unique<QMimeData>();
    const std::string_view type = mimeTypes("com.plimoapp.section").front();
    data->setData(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())),
                  QJsonDocument(QJsonObject{{"uuid", toQString(section.id())}}).toJson(QJsonDocument::Compact));
    return data;
}

// Null means that no drag data is given. The delegate is asked last because its yes already
// records the section as the source of a reorder.
std::unique_ptr<QMimeData> KitNavigatorColumn::sectionHeaderDragData(KitNavigatorSectionHeader& header) {
    const std::shared_ptr<Section> section = header.section();
    if (!section || !canEdit()) {
        return nullptr;
    }
    if (dragDelegate_ != nullptr) {
        const auto found = std::find(headers_.begin(), headers_.end(), &header);
        // The delegate gets the distance from the pointer up to the header's top as a negative
        // number: a press 12 below the top gives -12, and an unknown press position gives zero.
        const QPoint pressed = header.pressPosition().value_or(QPoint());
        if (found == headers_.end() ||
            !dragDelegate_->navigatorSectionDragShouldBegin(static_cast<int>(found - headers_.begin()),
                                                            -static_cast<double>(pressed.y()))) {
            return nullptr;
        }
    }
    return sectionPasteboardData(*section);
}

void KitNavigatorColumn::insertHeaderDidEnter(KitNavigatorInsertHeader& header, const QString& text,
                                              bool returnPressed) {
    const std::shared_ptr<KitVersion> version = model_.version();
    if (!version || !canEdit()) {
        return;
    }
    // Read before the section is created, or the new one could be counted and the first section of
    // a kit would not be noticed.
    const bool hadSections = model_.sectionCount() > 0;
    const std::shared_ptr<Section> created = version->createSection(toStdString(text), nullptr);
    saveAndPushColumnEdit();
    // The rows are made again now, not at the model's next refetch; `header` is
    // deleted once its key press is done.
    (void)header;
    model_.refetch();
    reloadIfRowsChanged();
    // Return opens the new section, and so does any key for the first one. Tab in a kit that
    // already had sections gives false and leads to another entry.
    const bool open = returnPressed || !hadSections;
    // After a rebuild insertHeader_ is the new row, not the one whose text was just entered, so
    // the cursor goes to the row that stays.
    if (!open && insertHeader_ != nullptr) {
        insertHeader_->beginEntry();  // Tab: ready for the next section
    }
    // Sent last, when the rows have been brought up to date, so a listener can already find the
    // new section's header. If no section was created, nothing is sent.
    if (created) {
        emit sectionCreated(created, open);
    }
}

}  // namespace plimo::app
