/*
 * Builds a kit's version list as a column of fixed-height rows in a scroll area and reports the
 * row that is clicked. The constructor does most of the work: it settles which version number is
 * current, splits the draft from the releases, adds the rows from top to bottom and ends with
 * fitHeight, which needs them all in place to add up their heights. A row's click travels as a
 * signal to choose, which tells the delegate and then dismisses the enclosing menu, while the link
 * buttons open web pages.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"

namespace plimo::app {
namespace {

// One near-white does three jobs: a row's hover fill, the line under a row and the background of
// the "Versions" header.
const QColor kVersionMenuLight = QColor::fromRgbF(0.98F, 0.98F, 0.98F);
const QColor kVersionMenuDarkText = QColor::fromRgbF(0.16F, 0.16F, 0.16F);

}  // namespace

// --- VersionPickerCell

VersionPickerCell::VersionPickerCell(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), button_(new VQButton(this)), imageView_(new VQImageView(this)) {
    setAttribute(Qt::WA_Hover);
    setAutoFillBackground(false);
    imageView_->setFixedSize(16, 16);
    QFont font = label_->font();
    font.setPixelSize(13);
    label_->setFont(font);
    button_->apply(PMButtonStyle::primary);
    button_->setTitlePadding(8);
    button_->setFixedHeight(24);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(4);
    layout->addWidget(imageView_, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 1, Qt::AlignVCenter);
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    setImageName(QStringLiteral("checkmark"));
    connect(button_, &QAbstractButton::clicked, this, &VersionPickerCell::buttonSelected);
}

// An empty name clears the picture, but the view keeps its fixed 16 by 16 size, so titles stay
// aligned between rows with and without a mark.
void VersionPickerCell::setImageName(const QString& name) {
    imageName_ = name;
    if (name.isEmpty()) {
        imageView_->setImage(QImage());
    } else {
        imageView_->setIcon(name, QSize(16, 16));
    }
}

void VersionPickerCell::setDrawBorder(bool draw) {
    drawBorder_ = draw;
    update();
}

// Fills the whole row first, then draws the line over its bottom pixel row. While the row is
// hovered both have the same colour, so the line can't be told from the fill.
void VersionPickerCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), highlighted_ ? kVersionMenuLight : QColor(Qt::white));
    if (drawBorder_) {
        painter.fillRect(QRectF(0, height() - 1, width(), 1), kVersionMenuLight);
    }
}

void VersionPickerCell::enterEvent(QEnterEvent* event) {
    highlighted_ = true;
    update();
    QWidget::enterEvent(event);
}

void VersionPickerCell::leaveEvent(QEvent* event) {
    highlighted_ = false;
    update();
    QWidget::leaveEvent(event);
}

// Qt sends the release to the widget where the button went down, even if the pointer has since
// left it. The rect check lets the user call off a choice by dragging off the row before letting
// go.
void VersionPickerCell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

// --- KitVersionMenu

KitVersionMenu::KitVersionMenu(std::shared_ptr<ScopeKit> kit, const std::shared_ptr<KitVersion>& version,
                               KitVersionMenuDelegate* delegate, QWidget* parent)
    : QWidget(parent),
      kit_(std::move(kit)),
      delegate_(delegate),
      scrollArea_(new QScrollArea(this)),
      list_(new QWidget),
      rows_(new QVBoxLayout(list_)) {
    setObjectName(QStringLiteral("kitVersionMenu"));
    // Number 0 stands for the draft. With neither a version nor a kit, currentVersion_ keeps its
    // initial 0.
    if (version) {
        currentVersion_ = version->versionNumber();
    } else if (kit_) {
        currentVersion_ = kit_->accessUseVersion().value_or(kit_->useVersion());
    }
    std::vector<std::shared_ptr<KitVersion>> available = kit_ ? kit_->availableVersions() : decltype(available){};
    // The draft is recognised only at the front of the list, by its number 0. It is taken out of
    // this local copy before the rest is reversed: numbers 0, 1, 2, 3 give draft 0 and versions_
    // 3, 2, 1.
    if (!available.empty() && available.front()->versionNumber() == 0) {
        draft_ = available.front();
        available.erase(available.begin());
    }
    versions_.assign(available.rbegin(), available.rend());
    const bool canEditKit = kit_ && kit_->can(KitPermission::edit);

    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    list_->setAutoFillBackground(true);
    QPalette white = list_->palette();
    white.setColor(QPalette::Window, Qt::white);
    list_->setPalette(white);
    if (draft_) {
        draftCell_ = new VersionPickerCell(list_);
        draftCell_->setObjectName(QStringLiteral("draftRow"));
        draftCell_->setFixedHeight(kDraftRowHeight);
        draftCell_->setDrawBorder(false);
        draftCell_->label()->setText(QStringLiteral("Shared Draft"));
        draftCell_->button()->setTitle(QStringLiteral("Create version"));
        draftCell_->button()->setVisible(canEditKit);
        draftCell_->setImageName(currentVersion_ == 0 ? QStringLiteral("checkmark") : QString());
        connect(draftCell_, &VersionPickerCell::clicked, this, [this] { choose(draft_); });
        connect(draftCell_, &VersionPickerCell::buttonSelected, this, &KitVersionMenu::openReleasePage);
        rows_->addWidget(draftCell_);
    }
    // An editor gets the header even with no release, because the explanation row is placed under
    // it.
    if (!versions_.empty() || canEditKit) {
        header_ = new BasicHeaderView(this);
        header_->setDrawBorder(true);
        header_->titleLabel()->setText(QStringLiteral("Versions"));
        QFont bold = header_->titleLabel()->font();
        bold.setPixelSize(11);
        bold.setBold(true);
        header_->titleLabel()->setFont(bold);
        header_->view()->setFixedHeight(kHeaderHeight);
        header_->view()->setAutoFillBackground(true);
        QPalette palette = header_->view()->palette();
        palette.setColor(QPalette::Window, kVersionMenuLight);
        header_->view()->setPalette(palette);
        rows_->addWidget(header_->view());
        // The header's accessory is the "Version history" link.
        auto* history = new VQButton(header_->view());
        history->setObjectName(QStringLiteral("versionHistory"));
        history->apply(PMButtonStyle::subtle);
        history->setTitle(QStringLiteral("Version history"));
        history->setVisible(!versions_.empty());
        header_->accessoryButton()->hide();
        auto* headerLayout = new QHBoxLayout(header_->view());
        headerLayout->setContentsMargins(0, 0, 8, 0);
        headerLayout->addStretch(1);
        headerLayout->addWidget(history, 0, Qt::AlignVCenter);
        connect(history, &QAbstractButton::clicked, this, &KitVersionMenu::openVersionHistory);
    }
    for (std::size_t index = 0; index < versions_.size(); ++index) {
        const std::shared_ptr<KitVersion>& shown = versions_[index];
        auto* cell = new VersionPickerCell(list_);
        cell->setFixedHeight(kVersionRowHeight);
        cell->setDrawBorder(index + 1 < versions_.size());
        cell->button()->hide();
        cell->button()->setTitle(QString());
        cell->setImageName(shown->versionNumber() == currentVersion_ ? QStringLiteral("checkmark")
                                                                     : QStringLiteral("version"));
        QString title = toQString(shown->versionTitle());
        // A lone release gets no suffix, even when it is the kit's useVersion.
        if (versions_.size() >= 2 && kit_ && shown->versionNumber() == kit_->useVersion()) {
            title += QStringLiteral(" (recommended)");
        }
        cell->label()->setText(title);
        // versions_ keeps the release alive while the menu exists; the weak pointer keeps the
        // connection from sharing ownership. If the release is gone, the click does nothing.
        const std::weak_ptr<KitVersion> weak = shown;
        connect(cell, &VersionPickerCell::clicked, this, [this, weak] {
            if (const std::shared_ptr<KitVersion> chosen = weak.lock()) {
                choose(chosen);
            }
        });
        rows_->addWidget(cell);
        versionCells_.push_back(cell);
    }
    if (versions_.empty() && canEditKit) {
        explanation_ = new QLabel(list_);
        explanation_->setObjectName(QStringLiteral("versioningMessage"));
        explanation_->setWordWrap(true);
        explanation_->setFixedHeight(kExplanationRowHeight);
        explanation_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        explanation_->setContentsMargins(12, 12, 12, 0);
        QFont small = explanation_->font();
        small.setPixelSize(11);
        explanation_->setFont(small);
        const std::unique_ptr<QTextDocument> message = toTextDocument(versioningMessage());
        // toHtml writes the document's default font into the HTML, so the font has to be set
        // before the text is taken.
        message->setDefaultFont(small);
        explanation_->setText(message->toHtml());
        rows_->addWidget(explanation_);
    }
    // The scroll area stretches the list to its viewport, so this item takes up spare height and
    // keeps the rows together at the top.
    rows_->addStretch(1);

    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of list_, which was created without a parent.
    scrollArea_->setWidget(list_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);
    // A first height from the release count alone; fitHeight replaces it straight away with the
    // sum of the real rows. For a draft and three releases that is 120 first, then 50 + 24 + 3 ×
    // 36 = 182.
    scrollArea_->setFixedHeight(initialListHeight(versions_.size()));
    fitHeight();
}

KitVersionMenu::~KitVersionMenu() = default;

// Compares before casting, so a product beyond the range of int is capped and not narrowed. No
// release gives 0 and so 40, three give 120, and eight give 320, which is capped at 300.
int KitVersionMenu::initialListHeight(std::size_t releaseCount) {
    const std::size_t wanted = releaseCount * 40;
    return wanted > static_cast<std::size_t>(kMaximumHeight) ? kMaximumHeight
                                                             : std::max(kMinimumHeight, static_cast<int>(wanted));
}

StyledText KitVersionMenu::versioningMessage() {
    // The new line that ends the first paragraph keeps its style; the bullets' style
    // starts with the second paragraph.
    const std::string first = "Control how changes to the Kit are released to your team. Create a version to:\n";
    const std::string bullets =
        "•  Use the Shared Draft as a “staging environment” where changes can be made without going live\n"
        "•  Release what’s in the Shared Draft when you’re ready to do so\n"
        "•  Communicate what is new in every version that gets released\n"
        "•  Have teammates update to the newest version when it is convenient for them";
    StyledText::ParagraphStyle paragraph;
    paragraph.paragraphSpacing = 8;
    paragraph.lineSpacing = 1;
    // Copied after the spacing is set, so both styles share it. A bullet's first line starts at 8
    // and its wrapped lines at 20, so they hang 12 further in.
    StyledText::ParagraphStyle bulleted = paragraph;
    bulleted.tabStops = {15};
    bulleted.defaultTabInterval = 20;
    bulleted.firstLineHeadIndent = 8;
    bulleted.headIndent = 20;
    const StyledText::Color dark{0.16, 0.16, 0.16, 1};
    StyledText text(first + bullets);
    // Each range is a start and a length taken from std::string::size, so it counts bytes, not
    // characters; a bullet sign takes three bytes in UTF-8. The two paragraph ranges meet at
    // first.size(), and the colour spans both.
    text.addAttribute(StyledText::Attribute::paragraphStyle, paragraph, {0, first.size()});
    text.addAttribute(StyledText::Attribute::paragraphStyle, bulleted, {first.size(), bullets.size()});
    text.addAttribute(StyledText::Attribute::foregroundColor, dark, {0, first.size() + bullets.size()});
    return text;
}

int KitVersionMenu::listHeight() const { return scrollArea_->height(); }

// Reads the scroll bar policy as a flag: fitHeight turns the bar off whenever the content fits.
bool KitVersionMenu::scrolls() const { return scrollArea_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }

// Adds up minimumHeight, which equals a row's height because each row was given a fixed one; a row
// without one could count as 0. The closing stretch has no widget and is skipped. A draft, the
// header and six releases make 50 + 24 + 216 = 290 and fit; a seventh makes 326, so the height
// stops at 300 and the list scrolls.
void KitVersionMenu::fitHeight() {
    int content = 0;
    for (int index = 0; index < rows_->count(); ++index) {
        if (QWidget* row = rows_->itemAt(index)->widget()) {
            content += row->minimumHeight();
        }
    }
    const int height = std::clamp(content, kMinimumHeight, kMaximumHeight);
    scrollArea_->setVerticalScrollBarPolicy(content > kMaximumHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scrollArea_->setFixedHeight(height);
    setFixedSize(kWidth, height);
}

// The delegate hears of the choice before the menu is asked to dismiss. Either step is skipped
// when there is no delegate or no enclosing menu. A null version does nothing and leaves the menu
// open.
void KitVersionMenu::choose(const std::shared_ptr<KitVersion>& version) {
    if (!version) {
        return;
    }
    if (delegate_ != nullptr) {
        delegate_->kitVersionMenuDidSelect(*this, version);
    }
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true);
    }
}

void KitVersionMenu::openReleasePage() {
    if (kit_) {
        Browser::open(kit_->publishURL());
    }
}

void KitVersionMenu::openVersionHistory() {
    if (kit_) {
        Browser::open(kit_->versionHistoryURL());
    }
}

}  // namespace plimo::app
