/*
 * Shows one member's details and feeds the list of kits that member has joined. New data comes in
 * through configure(), which stores the member, copies the joined kits into kits_, chooses the
 * height of the top box and then reloads the list; the list's questions about rows, cells and the
 * header are answered from kits_. An empty kits_ still gives one row, so the code for row count,
 * cells and selection treats that case apart. Selecting a kit row navigates the current dashboard
 * to the kit, while the manage button opens a link.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/ScopeMemberInspector.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <algorithm>
#include <set>
#include <string>

#include "PlimoCore/Link.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitRole.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ListCell.hpp"
#include "PlimoApp/PUIKit/PaintRatio.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorEmptyCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSectionHeader.hpp"

namespace plimo::app {
namespace {

// A joined kit's row: the kit icon, the kit's name over the member's role in it,
// and a separator from the title to the right edge.
class ScopeMemberKitCell : public CollectionCell {
public:
    // cellForRow fills both texts and then asks for a repaint, since assigning these plain fields
    // redraws nothing by itself.
    QString title;
    QString detail;

    QString accessibleName() const override { return title + QStringLiteral(": ") + detail; }

    // Both texts are measured at full length first, because the layout works from the widths they
    // would like. What is drawn is then shortened with an ellipsis to the widths the layout
    // granted.
    void paint(QPainter& painter) override {
        const QRect cell = bounds();
        if (isHighlighted() || isSelected()) {
            painter.fillRect(cell, QColor::fromRgbF(0.95F, 0.95F, 0.95F));
        }
        constexpr ListCell::Style kStyle = ListCell::Style::subtitleImage;
        const CellText titleText = ListCell::titleText(kStyle);
        CellText detailText = ListCell::detailText(kStyle);
        detailText.color = QColor::fromRgbF(0.6F, 0.6F, 0.6F);
        const QFontMetrics titleMetrics(titleText.font);
        const QFontMetrics detailMetrics(detailText.font);
        const CellLayout layout =
            ListCell::layout(kStyle, cell, 12, QSizeF(20, 20), titleMetrics.horizontalAdvance(title),
                             detailMetrics.horizontalAdvance(detail));
        const double ratio = paintRatio(painter);
        painter.drawImage(layout.image, iconImage(QStringLiteral("kit"), layout.image.size(), ratio));
        painter.setFont(titleText.font);
        painter.setPen(titleText.color);
        painter.drawText(layout.title, static_cast<int>(titleText.alignment | Qt::AlignVCenter),
                         titleMetrics.elidedText(title, Qt::ElideRight, layout.title.width()));
        painter.setFont(detailText.font);
        painter.setPen(detailText.color);
        painter.drawText(layout.detail, static_cast<int>(detailText.alignment | Qt::AlignVCenter),
                         detailMetrics.elidedText(detail, Qt::ElideRight, layout.detail.width()));
        painter.setPen(QPen(QColor(0, 0, 0, 13), 1));
        // QRect::bottom() is the last pixel row inside the cell, so adding 0.5 centres the
        // one-pixel line on it. A cell from y 0 with height 44 has bottom() 43, and the line runs
        // at 43.5. right() likewise stops one short of the edge, hence the + 1.
        painter.drawLine(QPointF(layout.title.left(), cell.bottom() + 0.5),
                         QPointF(cell.right() + 1, cell.bottom() + 0.5));
    }
};

}  // namespace

ScopeMemberInspector::ScopeMemberInspector(QWidget* parent)
    : InspectorPanel(parent),
      infoContainer_(new VQBorderView(this)),
      avatarImageView_(new VQImageView(infoContainer_)),
      nameField_(new QLabel(infoContainer_)),
      manageButton_(new VQButton(infoContainer_)) {
    setObjectName(QStringLiteral("scopeMemberInspector"));
    avatarImageView_->setObjectName(QStringLiteral("memberAvatar"));
    avatarImageView_->setFixedSize(kAvatarSide, kAvatarSide);
    // Half the side as radius makes the square a circle: 64 gives 32.
    avatarImageView_->setCornerRadius(kAvatarSide / 2.0);
    avatarImageView_->setClipsSubviews(true);
    nameField_->setObjectName(QStringLiteral("memberName"));
    nameField_->setAlignment(Qt::AlignCenter);
    QFont bold = style::defaultBoldFont();
    bold.setPixelSize(15);
    nameField_->setFont(bold);
    manageButton_->setObjectName(QStringLiteral("manageMemberButton"));
    manageButton_->setTitle(QStringLiteral("Manage"));
    manageButton_->apply(PMButtonStyle::secondary);
    manageButton_->setFixedSize(86, 24);
    connect(manageButton_, &QAbstractButton::clicked, this, &ScopeMemberInspector::manageButtonSelected);

    // The cell classes must be registered before the first reload, as cellForRow and
    // supplementaryView dequeue by these identifiers and cast to the matching class.
    InspectorListView* list = listView();
    list->registerClass<InspectorSectionHeader>(QString::fromLatin1(InspectorSectionHeader::kReuseIdentifier));
    list->registerClass<InspectorEmptyCell>(QString::fromLatin1(InspectorEmptyCell::kReuseIdentifier));
    list->registerClass<ScopeMemberKitCell>(kKitCell);
    // Starts in the empty state: no member, the manage button hidden and the box at its lower
    // height.
    configure(nullptr);
}

ScopeMemberInspector::~ScopeMemberInspector() = default;

void ScopeMemberInspector::setImageSource(ImageLoading* source) { avatarImageView_->setImageSource(source); }

// Null is allowed at each step: a missing member, account or scope leaves the matching part blank
// or hidden. The order matters at the end, where infoHeight_ must be set before layoutInfo and
// kits_ before the reload.
void ScopeMemberInspector::configure(const std::shared_ptr<ScopeMember>& member) {
    member_ = member;
    const std::shared_ptr<Account> account = member ? member->account() : nullptr;
    // A picture still on its way for the member shown before is dropped.
    avatarImageView_->clearImageURL();
    // Set before the picture is asked for, so that an account without an address shows the
    // placeholder and not the previous member's face.
    avatarImageView_->setIcon(QStringLiteral("placeholder_user"), QSize(kAvatarSide, kAvatarSide));
    if (const std::optional<std::string> url = account ? account->_avatarURL() : std::nullopt) {
        avatarImageView_->setImage(toQString(*url), true);
    }
    nameField_->setText(account ? toQString(account->name()) : QString());
    // A copy taken now. Kits joined later appear only after the next configure().
    kits_ = member ? member->joinedKits() : std::vector<std::shared_ptr<KitMember>>{};
    const std::shared_ptr<Scope> space = member ? member->scope() : nullptr;
    const bool mayManage = space && space->can(Scope::Permission::changeUserRole);
    manageButton_->setVisible(mayManage);
    infoHeight_ = mayManage ? kInfoHeightWithManage : kInfoHeight;
    layoutInfo();
    listView()->reloadData();
}

void ScopeMemberInspector::manageButtonSelected() {
    if (const std::shared_ptr<Scope> space = member_ ? member_->scope() : nullptr) {
        (void)Link::members(space).open();
    }
}

void ScopeMemberInspector::resizeEvent(QResizeEvent* event) {
    InspectorPanel::resizeEvent(event);
    layoutInfo();
}

// Places the box and gives the list the rest. With the 64-pixel avatar at 20, the name spans 92 to
// 114 and the button 122 to 146. That leaves 17 pixels below the last item in either box: 131 -
// 114 without the button, 163 - 146 with it.
void ScopeMemberInspector::layoutInfo() {
    infoContainer_->setGeometry(0, 0, width(), infoHeight_);
    // A panel shorter than the box gives the list height 0: 100 - 131 would otherwise be -31.
    listView()->setGeometry(0, infoHeight_, width(), std::max(0, height() - infoHeight_));
    constexpr int kTop = 20;
    avatarImageView_->move((width() - kAvatarSide) / 2, kTop);
    nameField_->setGeometry(12, kTop + kAvatarSide + 8, std::max(0, width() - 24), 22);
    manageButton_->move((width() - manageButton_->width()) / 2, kTop + kAvatarSide + 38);
}

int ScopeMemberInspector::numberOfSections(InspectorListView&) { return 1; }

int ScopeMemberInspector::numberOfRows(InspectorListView&, int) {
    return std::max(1, static_cast<int>(kits_.size()));  // one row says the list is empty
}

CollectionCell* ScopeMemberInspector::cellForRow(InspectorListView& list, IndexPath path) {
    if (kits_.empty()) {
        auto* empty = static_cast<InspectorEmptyCell*>(
            list.dequeueCell(QString::fromLatin1(InspectorEmptyCell::kReuseIdentifier), path));
        empty->detailLabel()->setAlignment(Qt::AlignCenter);
        empty->detailLabel()->setText(QStringLiteral("No kits."));
        return empty;
    }
    // The cast relies on kKitCell being registered for ScopeMemberKitCell in the constructor.
    auto* cell = static_cast<ScopeMemberKitCell*>(list.dequeueCell(kKitCell, path));
    // at() throws on a row beyond kits_, so kits_ must not change without a reload of the list.
    const std::shared_ptr<KitMember>& membership = kits_.at(static_cast<std::size_t>(path.item));
    const std::shared_ptr<ScopeKit> kit = membership ? membership->kit() : nullptr;
    // A membership whose kit cannot be reached still keeps its row, so rows and kits_ stay index
    // for index.
    cell->title = kit ? toQString(kit->name()) : QStringLiteral("...");
    cell->detail = membership ? toQString(std::string(name(membership->_role()))) : QString();
    cell->setNeedsDisplay();
    return cell;
}

int ScopeMemberInspector::rowHeight(InspectorListView&, IndexPath, int) { return kRowHeight; }

QMargins ScopeMemberInspector::sectionInsets(InspectorListView&, int) { return QMargins(0, 0, 0, kBottomInset); }

int ScopeMemberInspector::supplementaryHeight(InspectorListView&, Supplementary kind, int) {
    return kind == Supplementary::header ? kHeaderHeight : 0;
}

CollectionCell* ScopeMemberInspector::supplementaryView(InspectorListView& list, Supplementary kind, int section) {
    auto* header = static_cast<InspectorSectionHeader*>(
        list.dequeueSupplementary(QString::fromLatin1(InspectorSectionHeader::kReuseIdentifier), kind, section));
    // The count is that of kits_, so the placeholder row is not counted: no kits reads "Kits (0)".
    header->setTitle(QStringLiteral("Kits (%1)").arg(kits_.size()));
    header->setHasButton(false);
    return header;
}

std::set<IndexPath> ScopeMemberInspector::shouldSelect(InspectorListView&, const std::set<IndexPath>& proposed) {
    // The row that says "No kits." must not be selectable, as it has no entry in kits_.
    return kits_.empty() ? std::set<IndexPath>{} : proposed;
}

void ScopeMemberInspector::didSelect(InspectorListView& list, const std::set<IndexPath>& selected) {
    if (selected.empty()) {
        return;
    }
    const auto row = static_cast<std::size_t>(selected.begin()->item);
    // The row is checked against kits_ before it is used as an index, and a null membership or kit
    // ends the call without navigating.
    const std::shared_ptr<ScopeKit> kit = row < kits_.size() && kits_[row] ? kits_[row]->kit() : nullptr;
    if (!kit) {
        return;
    }
    // Cleared before leaving, so that the row does not stay selected when the user comes back.
    list.clearSelection();
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->navigate(NavPoint::kit(kit));
    }
}

}  // namespace plimo::app
