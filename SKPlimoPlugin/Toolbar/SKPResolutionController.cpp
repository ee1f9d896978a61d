/*
 * Shows a sheet in which the user decides, object by object, what a push or a pull does. The
 * session's resolution manager holds the groups and the choices; two list models turn them into
 * rows, and two delegates paint those rows and map clicks back to the sheet's methods. Such a
 * method changes the manager first, then refreshes the rows and the summary. Geometry lives in
 * shared functions, so painting and hit testing agree. The sheet does not close itself on Confirm
 * or Cancel: it calls didFinish or didCancel, and endSheet() closes it.
 */
#include "SKPlimoPlugin/Toolbar/SKPResolutionController.hpp"

#include <QAbstractListModel>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Sync/SKPSession.hpp"
#include "SKPlimoPlugin/UIElements/SKPBorderView.hpp"

namespace skp {
namespace {

constexpr int kNavigationHeaderHeight = 30;
constexpr int kNavigationRowHeight = 24;
constexpr int kPartHeaderHeight = 36;
// The space under each part of the resolution list, less under one that can collapse.
constexpr int kPartInset = 16;
constexpr int kCollapsiblePartInset = 12;
constexpr int kBarHeight = 40;
// The fourth number is the alpha out of 255, so the 128 below is black at half strength. Being
// translucent, these greys also work over the tint of a selected row.
const QColor kBorderGrey(0, 0, 0, 30);
const QColor kSecondaryText(0, 0, 0, 128);
const QColor kTertiaryText(0, 0, 0, 64);

// A change row shows both sides; anything else a checkbox.
bool isChangeObject(const SKPSyncObject& object) { return object.hasPlimoData() && object.hasSketchData(); }

// Reads only which sides exist and whether there is a message, never the chosen resolution, so
// pressing a row's buttons leaves its height alone.
int heightForObject(const SKPSyncObject& object) {
    if (!isChangeObject(object)) {
        return kAssetRowHeight;
    }
    return object.warningMessage() ? kChangeRowWithWarningHeight : kChangeRowHeight;
}

QString objectTitle(const SKPSyncObject& object) { return QString::fromStdString(object.name().value_or("Unnamed")); }

bool isColour(const SKPSyncObject& object) { return object.type() == "COLOR"; }

// Only a change of an object's data can be kept beside the old one, and a colour
// is never duplicated; a change of name alone shows no warning either.
bool duplicateShown(const SKPSyncObject& object) { return !isColour(object) && object.isDataChanged(); }
bool warningShown(const SKPSyncObject& object) {
    return object.warningMessage() && (isColour(object) || object.isDataChanged());
}

// A side's name under its preview: the last part of its path and the type.
std::optional<std::string> sideName(const nlohmann::json& data) {
    // A side that is no object, has no name or has a name that is not a string gives nullopt, so
    // get() is never called on a value of another type.
    const auto name = data.is_object() ? data.find("name") : data.end();
    return name != data.end() && name->is_string() ? std::optional(name->get<std::string>()) : std::nullopt;
}

// Which side a change row shows on the left (the current one, where the change
// lands) and on the right (the replacement, what arrives): Plimo's or the
// document's. A push lands in Plimo; a pull, and a row without Plimo's data, in
// the document.
bool plimoOnSide(const SKPSyncObject& object, const SKPSession* session, bool replacement) {
    // In a push, `push` is true, so the current side gives false != true, Plimo, and the
    // replacement gives true != true, the document. In a pull both answers flip. A null session or
    // an object without Plimo data is handled as a push.
    const bool push = !object.hasPlimoData() || session == nullptr || !session->isPull();
    return replacement != push;
}

const QColor kChosenBlue(30, 134, 248);

// How a change row draws its two sides for a resolution: the borders and how
// solid each side is (an update shows both, a duplicate the arriving side, a
// skip neither).
struct SideLook {
    // A border is a pen width in pixels, where 0 means no outline; an alpha is the painter opacity
    // for the whole side, its name included.
    int currentBorder;
    int replacementBorder;
    qreal currentAlpha;
    qreal replacementAlpha;
};
SideLook sideLook(std::int32_t type) {
    switch (type) {
    case resolutionUpdate: return {1, 1, 1.0, 1.0};
    case resolutionDuplicate: return {0, 1, 0.5, 1.0};
    // Skip and any unknown type land here, so both sides are drawn faint and without an outline.
    default: return {0, 0, 0.5, 0.5};
    }
}

// The three buttons of a change row, from the left: update, duplicate, skip.
struct ChangeButton {
    std::int32_t type;
    const char* title;
};
// The position in this table is the button's index everywhere: in changeButtonRect(), in painting,
// in hit testing and in resolutionButtonRect(). Those places count to a literal 3, so a further
// button means changing them too.
constexpr ChangeButton kChangeButtons[] = {
    {resolutionUpdate, "Update"}, {resolutionDuplicate, "Duplicate"}, {resolutionSkip, "Skip"}};

// Places the buttons from the right edge inwards. For a row from 0 to 499 the left edges are 215,
// 307 and 399, each button is 84 wide, and the last one ends 16 short of the edge. The slots are
// fixed: when Duplicate is hidden its place stays empty and Update does not move.
QRect changeButtonRect(const QRect& row, int index) {
    constexpr int width = 84;
    constexpr int gap = 8;
    const int left = row.right() - 16 - (3 - index) * width - (2 - index) * gap;
    return {left, row.bottom() - 36, width, 24};
}

// State 0 is an empty box, 1 a tick and any other value a dash, used for a group that is only
// partly selected. A disabled box is drawn empty whatever its state.
void paintCheckbox(QPainter& painter, const QRect& box, int state, bool enabled) {
    painter.save();
    painter.setPen(QPen(enabled ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 40), 1));
    painter.setBrush(state != 0 && enabled ? QColor(30, 134, 248) : QColor(Qt::white));
    // An outline covers one pixel more than its rectangle on the right and bottom, so the
    // rectangle is shrunk by one to stay inside the box.
    painter.drawRoundedRect(box.adjusted(0, 0, -1, -1), 3, 3);
    if (state != 0 && enabled) {
        painter.setPen(QPen(Qt::white, 2));
        if (state == 1) {
            // The tick is two strokes that meet low in the box. In a 14 by 14 box at the origin
            // they run from (3, 6) to (5, 9) and on to (10, 4).
            painter.drawLine(box.left() + 3, box.center().y(), box.center().x() - 1, box.bottom() - 4);
            painter.drawLine(box.center().x() - 1, box.bottom() - 4, box.right() - 3, box.top() + 4);
        } else {
            painter.drawLine(box.left() + 3, box.center().y(), box.right() - 3, box.center().y());
        }
    }
    painter.restore();
}

enum Kind { headerKind = 0, groupKind = 1, objectKind = 2 };
// Qt keeps the roles below UserRole for itself, so a role of our own has to start there or higher.
constexpr int kKindRole = Qt::UserRole + 1;

}  // namespace

// The navigation list's rows: each heading, then its groups.
class ResolutionNavigationModel : public QAbstractListModel {
public:
    // Keeps a reference, so the manager must outlive this model. The rows are built at once and
    // from then on change only through rebuild().
    explicit ResolutionNavigationModel(SKPResolutionManager& manager) : manager_(manager) { rebuild(); }

    struct Row {
        bool header;
        IndexPath path;
    };

    // Flattens the manager's two levels into one list. Two headings with two groups and one group
    // give five rows: heading 0, {0, 0}, {0, 1}, heading 1, {1, 0}. It must run whenever the
    // manager regroups, because the rows store paths and not the containers themselves.
    void rebuild() {
        beginResetModel();
        rows_.clear();
        for (int heading = 0; heading < manager_.numberOfSections(); ++heading) {
            rows_.push_back({true, {heading, -1}});
            for (int item = 0; item < manager_.numberOfContainersInSection(heading); ++item) {
                rows_.push_back({false, {heading, item}});
            }
        }
        endResetModel();
    }
    void refresh() { emit dataChanged(index(0), index(rowCount() - 1)); }

    // Gives null outside the list, which also covers the row -1 of an invalid index. The pointer
    // goes stale at the next rebuild().
    const Row* rowAt(int row) const {
        return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
    }
    // Headings are passed over, since their path has item -1 and stands for no group. The result
    // is -1 when the path is not listed.
    int rowOf(IndexPath path) const {
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (!rows_[row].header && rows_[row].path == path) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }
    // Null means a heading or a row out of range; the delegate uses that to tell headings from
    // groups.
    std::shared_ptr<SKPResolutionContainer> containerAt(int row) const {
        const Row* entry = rowAt(row);
        return entry != nullptr && !entry->header ? manager_.containerAtIndexPath(entry->path) : nullptr;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const Row* entry = rowAt(index.row());
        if (entry == nullptr) {
            return {};
        }
        if (role == kKindRole) {
            return entry->header ? headerKind : groupKind;
        }
        if (role == Qt::DisplayRole) {
            // The container is used unchecked here, which holds as long as the stored paths match
            // the manager's present grouping.
            return QString::fromStdString(entry->header ? manager_.titleForSection(entry->path.section)
                                                        : containerAt(index.row())->title());
        }
        if (role == Qt::SizeHintRole) {
            return QSize(kNavigationWidth, entry->header ? kNavigationHeaderHeight : kNavigationRowHeight);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const auto container = containerAt(index.row());
        // Headings and empty groups cannot be selected.
        if (!container || container->isEmpty()) {
            return Qt::ItemIsEnabled;
        }
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    SKPResolutionManager& manager_;
    std::vector<Row> rows_;
};

// The resolution list's rows for the selected group: each part's header, then its
// objects while the part is expanded, then the part's bottom inset (an empty row).
class ResolutionListModel : public QAbstractListModel, public ResolutionListView {
public:
    // Three kinds of row share this struct: a header has `header` set, an object has an item of 0
    // or more, and the inset under a part has `header` false with item -1.
    struct Row {
        bool header;
        int part;
        int item;
    };

    // A null container is allowed and leaves the list empty.
    void setContainer(std::shared_ptr<SKPResolutionContainer> container) {
        container_ = std::move(container);
        rebuild();
    }
    // A part with two objects gives four rows: the header, items 0 and 1, and the inset. A part
    // that reports no objects still gives its header and inset, so its Show button stays
    // reachable.
    void rebuild() {
        beginResetModel();
        rows_.clear();
        for (int part = 0; container_ && part < container_->numberOfSections(); ++part) {
            rows_.push_back({true, part, -1});
            for (int item = 0; item < container_->numberOfObjectsInSection(part); ++item) {
                rows_.push_back({false, part, item});
            }
            rows_.push_back({false, part, -1});
        }
        endResetModel();
    }
    // Says only that the contents changed. It fits a new resolution, which adds and removes no
    // rows; a change in the number of rows needs rebuild().
    void refresh() { emit dataChanged(index(0), index(rowCount() - 1)); }
    // The model's expansion toggles arrive here; the rows follow the container.
    void insertItems(const std::vector<IndexPath>&) override { rebuild(); }
    // The reported positions are not used: a reset reads the counts again from the container, so
    // the rows match it whichever items came or went.
    void deleteItems(const std::vector<IndexPath>&) override { rebuild(); }

    const Row* rowAt(int row) const {
        return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
    }
    SKPResolutionContainer* container() const { return container_.get(); }
    // An inset row is passed on with item -1, and callers take the null they get for it to mean
    // that there is nothing to draw or click.
    std::shared_ptr<SKPSyncObject> objectAt(int row) const {
        const Row* entry = rowAt(row);
        return entry != nullptr && !entry->header && container_
                   ? container_->objectAtIndexPath(entry->part, entry->item)
                   : nullptr;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const Row* entry = rowAt(index.row());
        if (entry == nullptr || !container_) {
            return {};
        }
        if (role == kKindRole) {
            return entry->header ? headerKind : objectKind;
        }
        const auto object = objectAt(index.row());
        if (role == Qt::DisplayRole) {
            if (entry->header) {
                return QString::fromStdString(container_->titleForSection(entry->part));
            }
            return object ? objectTitle(*object) : QString();
        }
        if (role == Qt::SizeHintRole) {
            if (entry->header) {
                return QSize(300, kPartHeaderHeight);
            }
            // No object on a row that is not a header means the inset, which gets its height from
            // here and is left blank by the delegate.
            if (!object) {
                return QSize(300, container_->canExpandSection(entry->part) ? kCollapsiblePartInset : kPartInset);
            }
            return QSize(300, heightForObject(*object));
        }
        return {};
    }
    // Rows are enabled but not selectable, since a click here acts on a checkbox or button and
    // there is no current row to show.
    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }

private:
    std::shared_ptr<SKPResolutionContainer> container_;
    std::vector<Row> rows_;
};

namespace {

// Both lists paint a row on a saved painter in the sheet's 11-pixel text; the
// painter is restored however the row's painting ends.
class SheetRowPainting {
public:
    SheetRowPainting(QPainter& painter, const QStyleOptionViewItem& option) : painter_(painter), font_(option.font) {
        painter_.save();
        // Set in pixels on a copy of the option's font, so the text has the same size on each
        // screen and the view's own font is untouched.
        font_.setPixelSize(11);
        painter_.setFont(font_);
    }
    ~SheetRowPainting() { painter_.restore(); }
    SheetRowPainting(const SheetRowPainting&) = delete;
    SheetRowPainting& operator=(const SheetRowPainting&) = delete;

    const QFont& font() const { return font_; }
    // Made from the copy above, so headings keep the 11-pixel size and differ only in weight.
    QFont boldFont() const {
        QFont bold = font_;
        bold.setBold(true);
        return bold;
    }

private:
    QPainter& painter_;
    QFont font_;
};

// Paints the navigation list and turns clicks on a group's checkbox into toggles.
class NavigationDelegate : public QStyledItemDelegate {
public:
    NavigationDelegate(SKPResolutionController& sheet, ResolutionNavigationModel& model, QObject* parent)
        : QStyledItemDelegate(parent), sheet_(sheet), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const SheetRowPainting painting(*painter, option);
        const QRect rect = option.rect;
        const auto container = model_.containerAt(index.row());
        // No container means a heading, which has neither a checkbox nor badges and is drawn as
        // bold text alone.
        if (!container) {
            painter->setFont(painting.boldFont());
            painter->setPen(kSecondaryText);
            painter->drawText(rect.adjusted(10, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
            return;
        }
        if (option.state.testFlag(QStyle::State_Selected)) {
            painter->fillRect(rect, QColor(0, 0, 0, 20));
        }
        const bool enabled = !container->isEmpty();
        paintCheckbox(*painter, resolutionCheckboxRect(rect), container->selectionState(), enabled);
        painter->setPen(enabled ? QColor(Qt::black) : kTertiaryText);
        QRect text = rect.adjusted(34, 0, -8, 0);
        // Badges are placed from the right, and each one drawn pushes the next badge and the end
        // of the text to the left. With a right edge of 199 the first sits at 189 and the second
        // at 179, and the text then ends at 165. A lone blue badge takes the place at 189.
        int badgeX = rect.right() - 10;
        // Badges: orange for updates, blue for new objects.
        for (const auto& [shown, colour] : {std::pair{container->hasUpdates(), QColor(255, 149, 0)},
                                            std::pair{container->hasNew(), QColor(30, 134, 248)}}) {
            if (shown) {
                painter->setBrush(colour);
                painter->setPen(Qt::NoPen);
                painter->drawEllipse(QPoint(badgeX, rect.center().y()), 3, 3);
                badgeX -= 10;
                text.setRight(badgeX - 4);
            }
        }
        // The badges leave the painter without a pen, so the text colour has to be set again
        // before drawing.
        painter->setPen(enabled ? QColor(Qt::black) : kTertiaryText);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    }

    // Acts on the release of the button alone; false leaves the event to the view, which then
    // selects the row as usual.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto container = model_.containerAt(index.row());
        // The box is 14 pixels wide, so the area that takes clicks is grown by 4 on each side to
        // 22 by 22. Headings and empty groups have nothing to toggle.
        if (!container || container->isEmpty() ||
            !resolutionCheckboxRect(option.rect).adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint())) {
            return false;
        }
        // The row pointer needs no check, because a container was found for the same row just
        // above.
        sheet_.toggleContainer(model_.rowAt(index.row())->path);
        return true;
    }

private:
    SKPResolutionController& sheet_;
    ResolutionNavigationModel& model_;
};

// Paints part headers, one-sided rows with a checkbox and change rows with both
// sides and the update, duplicate and skip buttons; clicks on those act.
class ResolutionDelegate : public QStyledItemDelegate {
public:
    ResolutionDelegate(SKPResolutionController& sheet, ResolutionListModel& model, QObject* parent)
        : QStyledItemDelegate(parent), sheet_(sheet), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const SheetRowPainting painting(*painter, option);
        const QRect rect = option.rect;
        const ResolutionListModel::Row* row = model_.rowAt(index.row());
        SKPResolutionContainer* container = model_.container();
        if (row == nullptr || container == nullptr) {
            return;
        }
        if (row->header) {
            painter->fillRect(rect, QColor(Qt::white));
            painter->setPen(kBorderGrey);
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->setFont(painting.boldFont());
            painter->setPen(kSecondaryText);
            // The title stops 80 short of the right edge, which keeps it clear of the Show or Hide
            // text that begins 64 in.
            painter->drawText(rect.adjusted(16, 0, -80, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
            if (container->canExpandSection(row->part)) {
                painter->setFont(painting.font());
                painter->setPen(QColor(30, 134, 248));
                painter->drawText(alternateRect(rect), Qt::AlignCenter,
                                  container->isSectionExpanded(row->part) ? "Hide" : "Show");
            }
            return;
        }
        const auto object = model_.objectAt(index.row());
        if (!object) {
            return;
        }
        // A one-sided row is ruled off from the next, the last of its part is not.
        const bool lastOfPart = row->item + 1 == container->numberOfObjectsInSection(row->part);
        // Item numbers start at 0, so the last object of a part with three has item 2 and 2 + 1
        // equals the count. A change row gets its line even when it is the last.
        if (isChangeObject(*object) || !lastOfPart) {
            painter->setPen(kBorderGrey);
            painter->drawLine(rect.bottomLeft() + QPoint(16, 0), rect.bottomRight());
        }
        if (!isChangeObject(*object)) {
            paintOneSided(*painter, rect, *object);
            return;
        }
        paintChange(*painter, rect, *object);
    }

    // Tests the same rectangles that paint() drew, in the row's current position. The return value
    // tells the view whether the click was used up.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        const ResolutionListModel::Row* row = model_.rowAt(index.row());
        SKPResolutionContainer* container = model_.container();
        if (row == nullptr || container == nullptr) {
            return false;
        }
        if (row->header) {
            if (container->canExpandSection(row->part) && alternateRect(option.rect).contains(point)) {
                // Toggling rebuilds the model's rows, after which `row` points at nothing valid;
                // it must not be read again once this call returns.
                sheet_.toggleExpansion(row->part);
                return true;
            }
            return false;
        }
        const auto object = model_.objectAt(index.row());
        if (!object) {
            return false;
        }
        if (!isChangeObject(*object)) {
            // A click anywhere in a one-sided row toggles it, not only one on the checkbox.
            sheet_.toggleObject({row->part, row->item});
            return true;
        }
        for (int button = 0; button < 3; ++button) {
            // A hidden Duplicate button has to be ruled out here too, as its empty slot still has
            // a rectangle.
            if (buttonShown(*object, button) && changeButtonRect(option.rect, button).contains(point)) {
                sheet_.chooseResolution({row->part, row->item}, kChangeButtons[button].type);
                return true;
            }
        }
        return false;
    }

private:
    // The place of the Show or Hide text in a part's header, at the full height of the row so that
    // it is easy to hit.
    static QRect alternateRect(const QRect& rect) { return {rect.right() - 64, rect.top(), 56, rect.height()}; }
    // Update and Skip are offered on each change row; only Duplicate depends on the object.
    static bool buttonShown(const SKPSyncObject& object, int button) {
        return kChangeButtons[button].type != resolutionDuplicate || duplicateShown(object);
    }

    // A row of an object on one side only: its checkbox, its preview (a colour's
    // swatch) from the side it has, its name (a colour's hex value) and its type.
    void paintOneSided(QPainter& painter, const QRect& rect, const SKPSyncObject& object) const {
        // With one side there is no old version to compare, so the three resolutions shrink to two
        // looks: skip is unchecked and everything else is checked.
        paintCheckbox(painter, resolutionCheckboxRect(rect), object.resolutionType() != resolutionSkip ? 1 : 0, true);
        const QRect box = resolutionPreviewRect(rect);
        const auto side = object.hasPlimoData() ? SKPPreviewGenerator::plimo : SKPPreviewGenerator::sketch;
        painter.setPen(Qt::NoPen);
        painter.setBrush(isColour(object) ? previewColour(object, side) : kPreviewBoxGrey);
        painter.drawRoundedRect(box, 4, 4);
        if (!isColour(object)) {
            // Asking for the preview while painting is what sends its request, so only rows that
            // come into view cost one. Until the image arrives a null one is returned and just the
            // grey box shows.
            drawFittedPreview(painter, box.adjusted(2, 2, -2, -2), sheet_.preview(object, side));
        }
        // Moves the left edge to 12 past the preview's right edge. The row's own left is
        // subtracted because adjusted() takes an offset and not a position.
        const QRect text = rect.adjusted(box.right() + 12 - rect.left(), 0, -16, 0);
        painter.setPen(Qt::black);
        painter.drawText(text.adjusted(0, 10, 0, -rect.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                         oneSidedTitle(object));
        painter.setPen(kSecondaryText);
        painter.drawText(text.adjusted(0, rect.height() / 2 + 2, 0, -6), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(object.typeDisplay()));
    }

    // The current side is where the change lands (the kit in a push, the document
    // in a pull); the replacement is what arrives.
    void paintChange(QPainter& painter, const QRect& rect, const SKPSyncObject& object) const {
        const std::int32_t type = object.resolutionType();
        const SideLook look = sideLook(type);
        const bool changed = duplicateShown(object);
        for (const bool replacement : {false, true}) {
            const bool plimoSide = plimoOnSide(object, sheet_.session().get(), replacement);
            const auto side = plimoSide ? SKPPreviewGenerator::plimo : SKPPreviewGenerator::sketch;
            const QRect box = resolutionSideRect(rect, replacement);
            const int border = replacement ? look.replacementBorder : look.currentBorder;
            // Applies to everything drawn for this side until it is reset at the end of the loop,
            // so the name and the picture fade together.
            painter.setOpacity(replacement ? look.replacementAlpha : look.currentAlpha);
            // Whose side this is, in bold, then the object's name on that side.
            const QString owner = resolutionSideOwner(plimoSide);
            QFont bold = painter.font();
            bold.setBold(true);
            // Measured in the bold font the owner is drawn in, with two spaces as the gap before
            // the name that follows it.
            const int ownerWidth = QFontMetrics(bold).horizontalAdvance(owner + "  ");
            const QRect header(box.left(), rect.top() + 8, box.width(), 16);
            // The bold font lasts only until restore(), so the name after it is drawn, and
            // measured through fontMetrics(), in the normal weight.
            painter.save();
            painter.setFont(bold);
            painter.setPen(Qt::black);
            painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, owner);
            painter.restore();
            // The name turns blue for a colour or an object whose data is unchanged, and otherwise
            // stays grey and leaves the attention to the pictures.
            painter.setPen(changed ? kSecondaryText : kChosenBlue);
            painter.drawText(header.adjusted(ownerWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             resolutionSideDetail(plimoSide ? object.plimoJSON() : object.sketchJSON(), object,
                                                  painter.fontMetrics(), box.width() - ownerWidth));
            painter.setPen(border > 0 ? QPen(kChosenBlue, border) : QPen(Qt::NoPen));
            painter.setBrush(isColour(object) ? previewColour(object, side) : kPreviewBoxGrey);
            // Moving the edges in by half a pixel centres a one-pixel outline on whole pixels,
            // which keeps the straight sides sharp.
            painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            if (!isColour(object)) {
                painter.setPen(kSecondaryText);
                painter.drawText(box.adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignTop,
                                 replacement ? QString("Replacement") : QString("Current"));
                drawFittedPreview(painter, box.adjusted(8, 24, -8, -8), sheet_.preview(object, side));
            }
            // Without this the warning and the buttons would be drawn as faint as the side before
            // them.
            painter.setOpacity(1.0);
        }
        if (warningShown(object)) {
            const QRect box = resolutionSideRect(rect, false);
            painter.setPen(QColor(200, 100, 0));
            // The zero-width spaces are taken out because each one is a place where word wrap may
            // break a line, in the middle of a word too.
            painter.drawText(QRect(rect.left() + 16, box.bottom() + 8, rect.width() - 32, 40),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             QString::fromStdString(*object.warningMessage()).remove(QChar(0x200B)));
        }
        for (int button = 0; button < 3; ++button) {
            if (!buttonShown(object, button)) {
                continue;
            }
            const QRect area = changeButtonRect(rect, button);
            // Compared by type and not by index, so the filled button is the one for the object's
            // present resolution. If no shown button has that type, none is filled.
            const bool chosen = kChangeButtons[button].type == type;
            painter.setPen(chosen ? kChosenBlue : kBorderGrey);
            painter.setBrush(chosen ? kChosenBlue : QColor(Qt::white));
            painter.drawRoundedRect(area, 4, 4);
            painter.setPen(chosen ? QColor(Qt::white) : QColor(Qt::black));
            painter.drawText(area, Qt::AlignCenter, kChangeButtons[button].title);
        }
    }

    // A side's full name shows over its short one.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // One-sided rows, headers and events other than tooltips go to the base class; only change
        // rows have two names to tell apart.
        const auto object = model_.objectAt(index.row());
        if (event->type() != QEvent::ToolTip || !object || !isChangeObject(*object)) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        for (const bool replacement : {false, true}) {
            const QRect box = resolutionSideRect(option.rect, replacement);
            // The area reaches from the top of the row to the bottom of the side's box, so the
            // name above the picture and the picture itself both bring up the tooltip.
            if (!QRect(box.left(), option.rect.top(), box.width(), box.bottom() - option.rect.top())
                     .contains(event->pos())) {
                continue;
            }
            const bool plimoSide = plimoOnSide(*object, sheet_.session().get(), replacement);
            if (const auto name = sideName(plimoSide ? object->plimoJSON() : object->sketchJSON())) {
                QToolTip::showText(event->globalPos(), QString::fromStdString(*name), view);
                return true;
            }
        }
        // Reached between or below the two sides, or when the side has no name. Hiding the text
        // here keeps an earlier tooltip from staying up over the wrong place.
        QToolTip::hideText();
        return true;
    }

    SKPResolutionController& sheet_;
    ResolutionListModel& model_;
};

// The title bar (a line below) or the footer (a line above), in the separator colour.
QWidget* borderedBar(bool topBorder) {
    auto* bar = new SKPBorderView;
    bar->setFixedHeight(kBarHeight);
    bar->setObjectName(topBorder ? "footer" : "titleBar");
    bar->setBorderColor(borderColor());
    bar->setBorderWidth(1);
    topBorder ? bar->setTopBorder(true) : bar->setBottomBorder(true);
    return bar;
}

}  // namespace

// Looks up where the button for a resolution lies, whether or not the object shows it. An unknown
// type gives an empty rectangle, which contains no point.
QRect resolutionButtonRect(const QRect& row, std::int32_t type) {
    for (int index = 0; index < 3; ++index) {
        if (kChangeButtons[index].type == type) {
            return changeButtonRect(row, index);
        }
    }
    return {};
}

// Used by both lists. The box covers 12 to 25 from the left, which leaves room before the
// navigation text at 34 and the preview at 36.
QRect resolutionCheckboxRect(const QRect& row) { return {row.left() + 12, row.center().y() - 7, 14, 14}; }

QRect resolutionPreviewRect(const QRect& row) { return {row.left() + 36, row.center().y() - 20, 40, 40}; }

// The 48 is three margins of 16: left, middle and right. A row 500 wide gives two boxes of 226,
// the first at 16 and the second at 258, which ends at 484. The 28 above them holds the line with
// the owner and name.
QRect resolutionSideRect(const QRect& row, bool replacement) {
    const int width = (row.width() - 48) / 2;
    return {row.left() + 16 + (replacement ? width + 16 : 0), row.top() + 28, width, 110};
}

// Only the part after the last slash is shown, so "Buttons/Primary" becomes "Primary" followed by
// its type in brackets. If that does not fit `width`, the type is dropped first, and only then is
// the name shortened in the middle, which keeps its beginning and end readable.
QString resolutionSideDetail(const nlohmann::json& data, const SKPSyncObject& object, const QFontMetrics& metrics,
                             int width) {
    const std::string name = sideName(data).value_or("Unnamed");
    const std::size_t slash = name.rfind('/');
    const QString shortName = QString::fromStdString(slash == std::string::npos ? name : name.substr(slash + 1));
    const QString withType = shortName + " (" + QString::fromStdString(object.typeDisplay()) + ")";
    if (metrics.horizontalAdvance(withType) <= width) {
        return withType;
    }
    // The row's group and picture say the type; the name is what tells the sides apart.
    return metrics.elidedText(shortName, Qt::ElideMiddle, std::max(0, width));
}

QString resolutionSideOwner(bool plimoSide) { return plimoSide ? QString("Plimo") : QString("This document"); }

// A colour is named by its hex value, taken from the document's side when that has a colour and
// else from the kit's.
QString oneSidedTitle(const SKPSyncObject& object) {
    if (isColour(object)) {
        return QString::fromStdString(hexStringFromColor(previewColour(object)));
    }
    return objectTitle(object);
}

// Counts over the whole session and not just the group on show. Skipped objects count in neither
// number. In a push, one duplicate and two updates of objects Plimo already has give "1 asset will
// be added to Plimo, 2 assets will be updated in Plimo".
std::string resolutionSummary(const SKPSession& session, bool push) {
    long long added = 0;
    long long updated = 0;
    for (const auto& object : session.allObjects()) {
        const std::int32_t type = object->resolutionType();
        if (type == resolutionDuplicate) {
            // A duplicate counts as an addition in a push and as an update in a pull.
            ++(push ? added : updated);
        } else if (type == resolutionUpdate) {
            // An update counts as one only if the receiving side already has the object; otherwise
            // the same choice creates it and counts as an addition.
            const bool onTarget = push ? object->hasPlimoData() : object->object().has_value();
            ++(onTarget ? updated : added);
        }
    }
    const auto ending = [](long long count) { return count == 1 ? "" : "s"; };
    const std::string where = push ? "Plimo" : "this document";
    std::vector<std::string> lines;
    if (added > 0) {
        lines.push_back(std::to_string(added) + " asset" + ending(added) + " will be added to " + where);
    }
    if (updated > 0) {
        lines.push_back(std::to_string(updated) + " asset" + ending(updated) + " will be updated in " + where);
    }
    if (lines.empty()) {
        return "No changes will be made";
    }
    std::string text = lines.front();
    for (std::size_t line = 1; line < lines.size(); ++line) {
        // A push keeps both parts on one line, while a pull puts them on two.
        text += (push ? ", " : "\n") + lines[line];
    }
    return text;
}

// The session must not be null, as the manager is taken from it in the initialisers. Members are
// set up in the order they are declared, so session_ has to come before manager_, and manager_
// before the navigation model that reads it.
SKPResolutionController::SKPResolutionController(std::shared_ptr<SKPSession> session, QWidget* parent)
    : QDialog(parent),
      session_(std::move(session)),
      manager_(session_->resolutionManager()),
      navigationModel_(std::make_unique<ResolutionNavigationModel>(manager_)),
      listModel_(std::make_unique<ResolutionListModel>()) {
    setObjectName("SKPResolutionController");
    setWindowModality(Qt::WindowModal);
    setPreviewSource(PreviewSource::fromSharedManager());
    resize(500, 500);
    buildViews();
    // Has to follow buildViews(), because it sets the current row of a list made there.
    selectFirstContainer();
}

// The models belong to members, which are destroyed before the base class deletes its child
// widgets. Detaching them first means that no list is left holding a deleted model.
SKPResolutionController::~SKPResolutionController() {
    // The views go first: they hold the models.
    navigationList_->setModel(nullptr);
    resolutionList_->setModel(nullptr);
}

// Most widgets start without a parent and are adopted through the layouts they are added to, up to
// the root layout on the sheet itself.
void SKPResolutionController::buildViews() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    QWidget* titleBar = borderedBar(false);
    // This minimum passes through the layout to the window, so the sheet opens wider than the 500
    // asked for in the constructor.
    titleBar->setMinimumWidth(680);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleLabel_ = new QLabel("Pulling from Plimo");
    titleLabel_->setObjectName("titleLabel");
    titleLabel_->setAlignment(Qt::AlignCenter);
    QFont titleFont = titleLabel_->font();
    titleFont.setPixelSize(13);
    titleLabel_->setFont(titleFont);
    titleRow->addWidget(titleLabel_);
    root->addWidget(titleBar);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(1);
    auto* navigationPanel = new QWidget;
    navigationPanel->setFixedWidth(kNavigationWidth);
    navigationPanel->setObjectName("navigationPanel");
    // Selecting by object name confines the background to the panel; a bare rule would be
    // inherited by the list and the buttons inside it.
    navigationPanel->setStyleSheet("QWidget#navigationPanel { background: rgba(236, 236, 236, 102); }");
    navigationPanel->setAttribute(Qt::WA_StyledBackground);
    auto* navigationColumn = new QVBoxLayout(navigationPanel);
    navigationColumn->setContentsMargins(0, 0, 0, 0);
    navigationList_ = new QListView;
    navigationList_->setObjectName("navigationList");
    navigationList_->setFrameShape(QFrame::NoFrame);
    navigationList_->setMinimumHeight(340);
    navigationList_->setStyleSheet("QListView { background: transparent; }");
    navigationList_->setModel(navigationModel_.get());
    navigationList_->setItemDelegate(new NavigationDelegate(*this, *navigationModel_, navigationList_));
    navigationList_->setSelectionMode(QAbstractItemView::SingleSelection);
    navigationColumn->addWidget(navigationList_, 1);
    auto* selectorBar = new QHBoxLayout;
    selectorBar->setContentsMargins(0, 6, 0, 6);
    sectionsButton_ = new QPushButton("Sections");
    typesButton_ = new QPushButton("Types");
    // A button group is exclusive by default, so checking one segment unchecks the other.
    auto* selector = new QButtonGroup(this);
    for (QPushButton* segment : {sectionsButton_, typesButton_}) {
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setStyleSheet(
            "QPushButton { font-size: 11px; padding: 2px 10px; }"
            "QPushButton:checked { background: rgb(255, 149, 0); color: white; }");
        selector->addButton(segment);
    }
    sectionsButton_->setChecked(true);
    selectorBar->addStretch(1);
    selectorBar->addWidget(sectionsButton_);
    selectorBar->addWidget(typesButton_);
    selectorBar->addStretch(1);
    navigationColumn->addLayout(selectorBar);
    middle->addWidget(navigationPanel);

    resolutionList_ = new QListView;
    resolutionList_->setObjectName("resolutionList");
    resolutionList_->setFrameShape(QFrame::NoFrame);
    resolutionList_->setModel(listModel_.get());
    resolutionList_->setItemDelegate(new ResolutionDelegate(*this, *listModel_, resolutionList_));
    resolutionList_->setSelectionMode(QAbstractItemView::NoSelection);
    resolutionList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Headers, insets, one-sided rows and change rows differ in height, so the list must ask for
    // the size of each.
    resolutionList_->setUniformItemSizes(false);
    middle->addWidget(resolutionList_, 1);
    root->addLayout(middle, 1);

    QWidget* footer = borderedBar(true);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 0, 16, 0);
    summaryLabel_ = new QLabel("...");
    summaryLabel_->setObjectName("summaryLabel");
    summaryLabel_->setStyleSheet("color: rgba(0, 0, 0, 128); font-size: 11px;");
    cancelButton_ = new QPushButton("Cancel");
    cancelButton_->setObjectName("cancelButton");
    confirmButton_ = new QPushButton("Confirm");
    confirmButton_->setObjectName("confirmButton");
    // Return confirms the sheet. Cancel gives up autoDefault below so that it does not become the
    // default button when it has the focus.
    confirmButton_->setDefault(true);
    confirmButton_->setAutoDefault(true);
    cancelButton_->setAutoDefault(false);
    footerRow->addWidget(summaryLabel_, 1);
    footerRow->addWidget(cancelButton_);
    footerRow->addWidget(confirmButton_);
    root->addWidget(footer);

    connect(confirmButton_, &QPushButton::clicked, this, [this] { confirmSelected(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelSelected(); });
    // One connection is enough for both segments: a click on Sections unchecks Types through the
    // group, which arrives here as false.
    connect(typesButton_, &QPushButton::toggled, this, [this](bool byType) { setGroupByType(byType); });
    // The selection model exists only once setModel() has run, and a new model would bring a new
    // one without this connection. Moving with the keys arrives here as well as clicking.
    connect(navigationList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const ResolutionNavigationModel::Row* row = navigationModel_->rowAt(current.row());
                if (row != nullptr && !row->header) {
                    selectContainer(row->path);
                }
            });
}

// A new cache drops the images held so far, so each preview is requested again from the new
// source. Replies still due for the old cache do no more than repaint the list.
void SKPResolutionController::setPreviewSource(PreviewSource source) {
    previews_ = std::make_unique<SKPPreviewCache>(std::move(source));
}

// The callback may run long after this call, even when the sheet is gone, so it holds a QPointer
// that turns null with the list. It only schedules a repaint, and that paint then finds the image
// in the cache.
QImage SKPResolutionController::preview(const SKPSyncObject& object, SKPPreviewGenerator::Type side) {
    return previews_->preview(object, side,
                              [list = QPointer<QListView>(resolutionList_)](const SKPPreviewGenerator&, const QImage&) {
                                  if (list != nullptr) {
                                      list->viewport()->update();
                                  }
                              });
}

void SKPResolutionController::reject() {
    // Escape and the window's close button ask the delegate, which ends the sheet;
    // only an ended sheet goes away (the dialog's close asks here again).
    if (!ended_) {
        cancelSelected();
        return;
    }
    QDialog::reject();
}

void SKPResolutionController::endSheet() {
    // Must be set before close(), because closing a dialog calls reject(), which would otherwise
    // ask the delegate again and leave the sheet open.
    ended_ = true;
    // The window under a sheet takes the keys back when the sheet ends; without a
    // window manager nothing else hands them over, and the toolbar stays faded.
    QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    // Asked before closing, as a closed window is no longer active. A sheet that did not have the
    // keys does not pull them away from another window.
    const bool hadKeys = isActiveWindow();
    close();
    if (window != nullptr && hadKeys) {
        window->activateWindow();
    }
}

void SKPResolutionController::setTitles(const QString& title, const QString& confirm) {
    titleLabel_->setText(title);
    confirmButton_->setText(confirm);
    setWindowTitle(title);
}

// Starts again from the manager's present grouping: the rows are rebuilt first, since the row
// number looked up below is valid only for the new list. With no group to select, the row is -1
// and nothing is highlighted.
void SKPResolutionController::selectFirstContainer() {
    selectedPath_ = manager_.indexPathForFirstContainer();
    selectedContainer_ = manager_.containerAtIndexPath(selectedPath_);
    navigationModel_->rebuild();
    listModel_->setContainer(selectedContainer_);
    const int row = navigationModel_->rowOf(selectedPath_);
    if (row >= 0) {
        // Moving the highlight would otherwise signal a new current row and lead back into
        // selectContainer() for the group just chosen.
        const QSignalBlocker quiet(navigationList_->selectionModel());
        navigationList_->selectionModel()->setCurrentIndex(navigationModel_->index(row),
                                                           QItemSelectionModel::ClearAndSelect);
    }
}

// Repaints the navigation list, whose checkboxes and badges depend on the resolutions. The push
// and pull sheets add the summary text.
void SKPResolutionController::updateSummary() { navigationModel_->refresh(); }

// Missing and empty groups are refused, and the resolution list keeps showing the group it had.
// Both the user's move in the list and a call from code end here, so the highlight is set again to
// cover the second case.
void SKPResolutionController::selectContainer(IndexPath path) {
    const auto container = manager_.containerAtIndexPath(path);
    if (!container || container->isEmpty()) {
        return;
    }
    selectedPath_ = path;
    selectedContainer_ = container;
    listModel_->setContainer(container);
    const int row = navigationModel_->rowOf(path);
    const QSignalBlocker quiet(navigationList_->selectionModel());
    navigationList_->selectionModel()->setCurrentIndex(navigationModel_->index(row),
                                                       QItemSelectionModel::ClearAndSelect);
}

// Gives the group's new state, or 0 when there is nothing to toggle.
int SKPResolutionController::toggleContainer(IndexPath path) {
    const auto container = manager_.containerAtIndexPath(path);
    if (!container || container->isEmpty()) {
        return 0;
    }
    // The checkbox shows the model's answer, never a state the user clicked into.
    const int state = manager_.toggleSelectionForContainer(*container);
    // Compares pointers, so it relies on the manager handing out the same container object for the
    // same path. A group that is not on show needs no repaint of its rows.
    if (container == selectedContainer_) {
        listModel_->refresh();
    }
    updateSummary();
    return state;
}

// Switches a one-sided object between skip and update. An object with both sides is left alone,
// because it has a third choice and is set through chooseResolution().
void SKPResolutionController::toggleObject(IndexPath path) {
    if (!selectedContainer_) {
        return;
    }
    const auto object = selectedContainer_->objectAtIndexPath(path.section, path.item);
    if (!object || (object->hasPlimoData() && object->hasSketchData())) {
        return;
    }
    // Anything other than skip counts as checked, so it turns into skip.
    const std::int32_t type = object->resolutionType() == resolutionSkip ? resolutionUpdate : resolutionSkip;
    manager_.setResolutionType(type, path, *selectedContainer_);
    listModel_->refresh();
    updateSummary();
}

// Does nothing when the type is already chosen, which spares the repaint when a button is pressed
// twice.
void SKPResolutionController::chooseResolution(IndexPath path, std::int32_t type) {
    if (!selectedContainer_) {
        return;
    }
    const auto object = selectedContainer_->objectAtIndexPath(path.section, path.item);
    if (!object || object->resolutionType() == type) {
        return;
    }
    // The row offers no duplicate for a colour or a change of name alone.
    if (type == resolutionDuplicate && !duplicateShown(*object)) {
        return;
    }
    manager_.setResolutionType(type, path, *selectedContainer_);
    listModel_->refresh();
    updateSummary();
}

void SKPResolutionController::toggleExpansion(int part) {
    if (!selectedContainer_) {
        return;
    }
    // The list model is passed in as the view to notify, so its rows are rebuilt during this call
    // and need no refresh afterwards.
    manager_.toggleExpansionForSection(part, *selectedContainer_, *listModel_);
    updateSummary();
}

void SKPResolutionController::setGroupByType(bool byType) {
    // From here until selectFirstContainer() the navigation rows still hold paths of the old
    // grouping, so the rebuild must happen before the list is painted again.
    manager_.setGroupByType(byType);
    {
        // Blocks toggled(), which would call this method again. An exclusive group refuses to
        // uncheck its checked button directly, so for false it is the second line, checking
        // Sections, that takes the check off Types; for true the first line does both.
        const QSignalBlocker quiet(typesButton_);
        typesButton_->setChecked(byType);
        sectionsButton_->setChecked(!byType);
    }
    selectFirstContainer();
    updateSummary();
}

// Gives the groups in the order of the navigation list, without the headings. Headings with two
// and three groups put {1, 0} at index 2.
std::vector<IndexPath> SKPResolutionController::groupPaths() const {
    std::vector<IndexPath> paths;
    for (int heading = 0; heading < manager_.numberOfSections(); ++heading) {
        for (int item = 0; item < manager_.numberOfContainersInSection(heading); ++item) {
            paths.push_back({heading, item});
        }
    }
    return paths;
}

// Describes the sheet as JSON from the same helpers that paint it, so it reports the sides, titles
// and heights a user would see. The groups are all listed, but the rows are those of the selected
// group alone.
nlohmann::json SKPResolutionController::state() const {
    nlohmann::json groups = nlohmann::json::array();
    for (const IndexPath& path : groupPaths()) {
        const auto container = manager_.containerAtIndexPath(path);
        groups.push_back({{"heading", manager_.titleForSection(path.section)},
                          {"title", container->title()},
                          {"state", container->selectionState()},
                          {"enabled", !container->isEmpty()},
                          {"hasUpdates", container->hasUpdates()},
                          {"hasNew", container->hasNew()},
                          {"selected", container == selectedContainer_}});
    }
    nlohmann::json parts = nlohmann::json::array();
    for (int part = 0; selectedContainer_ && part < selectedContainer_->numberOfSections(); ++part) {
        nlohmann::json objects = nlohmann::json::array();
        for (int item = 0; item < selectedContainer_->numberOfObjectsInSection(part); ++item) {
            const auto object = selectedContainer_->objectAtIndexPath(part, item);
            nlohmann::json sides = nlohmann::json::array();
            // One-sided objects leave this array empty; a change has two entries, the current side
            // first.
            if (isChangeObject(*object)) {
                for (const bool replacement : {false, true}) {
                    sides.push_back(
                        resolutionSideOwner(plimoOnSide(*object, session_.get(), replacement)).toStdString());
                }
            }
            objects.push_back({{"sync_id", object->syncID()},
                               {"sides", sides},
                               {"name", object->name().value_or("")},
                               {"type", object->type()},
                               {"resolution", object->resolutionType()},
                               {"title", oneSidedTitle(*object).toStdString()},
                               {"change", isChangeObject(*object)},
                               {"duplicate", isChangeObject(*object) && duplicateShown(*object)},
                               {"height", heightForObject(*object)},
                               {"warning", warningShown(*object) ? object->warningMessage().value_or("") : ""}});
        }
        parts.push_back({{"title", selectedContainer_->titleForSection(part)},
                         {"canExpand", selectedContainer_->canExpandSection(part)},
                         {"expanded", selectedContainer_->isSectionExpanded(part)},
                         {"objects", objects}});
    }
    return {{"title", titleLabel_->text().toStdString()},
            {"confirm", confirmButton_->text().toStdString()},
            {"summary", summaryLabel_->text().toStdString()},
            {"groupByType", manager_.groupByType()},
            {"groups", groups},
            {"rows", parts}};
}

// Reports both sides of each object in the session except colours, and sends the request for any
// preview not asked for yet. A side whose image has not arrived, or that does not exist, is null,
// so a second call later can give more.
nlohmann::json SKPResolutionController::previewState() {
    const auto summary = [](const QImage& image) -> nlohmann::json {
        if (image.isNull()) {
            return nullptr;
        }
        // One format with 32 bits a pixel lets each line be read as an array of QRgb.
        const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
        long long shown = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            // Counts the pixels that are not fully transparent: an image of 2 by 2 with one clear
            // pixel gives 3, and a blank picture gives 0.
            shown += std::count_if(row, row + pixels.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; });
        }
        return {{"width", pixels.width()}, {"height", pixels.height()}, {"shown", shown}};
    };
    nlohmann::json previews = nlohmann::json::object();
    for (const auto& object : session_->allObjects()) {
        if (isColour(*object)) {
            continue;  // a colour shows as a swatch, never a picture
        }
        previews[object->syncID()] = {{"type", object->type()},
                                      {"name", object->name().value_or("")},
                                      {"document", summary(preview(*object, SKPPreviewGenerator::sketch))},
                                      {"plimo", summary(preview(*object, SKPPreviewGenerator::plimo))}};
    }
    return previews;
}

// Searches only the group on show. True means the object was found, even if its resolution stayed
// the same, for example because a duplicate was refused.
bool SKPResolutionController::resolveSyncID(const std::string& syncID, std::int32_t type) {
    for (int part = 0; selectedContainer_ && part < selectedContainer_->numberOfSections(); ++part) {
        for (int item = 0; item < selectedContainer_->numberOfObjectsInSection(part); ++item) {
            const auto object = selectedContainer_->objectAtIndexPath(part, item);
            if (object->syncID() != syncID) {
                continue;
            }
            // A one-sided object knows only skipped or not, so it is toggled just when the two
            // differ. Asking for a duplicate of one already set to update changes nothing.
            if (isChangeObject(*object)) {
                chooseResolution({part, item}, type);
            } else if ((object->resolutionType() != resolutionSkip) != (type != resolutionSkip)) {
                toggleObject({part, item});
            }
            return true;
        }
    }
    return false;
}

// The index counts groups only, in the order of groupPaths(). True means that the index exists; an
// empty group there is still left unchanged.
bool SKPResolutionController::toggleGroupAt(int index) {
    const std::vector<IndexPath> paths = groupPaths();
    if (index < 0 || index >= static_cast<int>(paths.size())) {
        return false;
    }
    toggleContainer(paths[static_cast<std::size_t>(index)]);
    return true;
}

// Takes the first part that can collapse and flips it, so a second call puts it back.
bool SKPResolutionController::toggleSkippedPart() {
    for (int part = 0; selectedContainer_ && part < selectedContainer_->numberOfSections(); ++part) {
        if (selectedContainer_->canExpandSection(part)) {
            toggleExpansion(part);
            return true;
        }
    }
    return false;
}

// Only reports the choice together with the session. The sheet stays open until endSheet() is
// called, and with no callback set the press has no effect.
void SKPResolutionController::confirmSelected() {
    if (didFinish) {
        didFinish(*this, session());
    }
}

// Also reached through reject(), so Escape and the close button take the same way as Cancel.
void SKPResolutionController::cancelSelected() {
    if (didCancel) {
        didCancel(*this);
    }
}

SKPPushController::SKPPushController(std::shared_ptr<SKPSession> session, QWidget* parent)
    : SKPResolutionController(std::move(session), parent) {
    setTitles("↑ Push to Plimo", "Push");
    // The base constructor leaves "..." in the footer, so the first real summary has to be written
    // here.
    updateSummary();
}

// The base call repaints the navigation list and must stay, as the label is only half of what a
// changed resolution affects.
void SKPPushController::updateSummary() {
    SKPResolutionController::updateSummary();
    summaryLabel().setText(QString::fromStdString(resolutionSummary(*session(), true)));
}

SKPPullController::SKPPullController(std::shared_ptr<SKPSession> session, QWidget* parent)
    : SKPResolutionController(std::move(session), parent) {
    setTitles("↓ Pull from Plimo", "Pull");
    // Fills the footer for the first time, once the session and the label are in place.
    updateSummary();
}

// Differs from the push sheet in the flag alone: with false, objects already in the document count
// as updated and the rest as added.
void SKPPullController::updateSummary() {
    SKPResolutionController::updateSummary();
    summaryLabel().setText(QString::fromStdString(resolutionSummary(*session(), false)));
}

}  // namespace skp
