/*
 * Builds the one-line results of a sync and lists them as rows with a badge, a text and, for lines
 * that carry data, a Show button. The static makers join the count to its wording and choose
 * either a named icon or a plain success or error badge. setStatusItems keeps the items, rebuilds
 * the rows, and then fixes the widget's size from the widest row and the number of lines. A press
 * on Show hands a copy of its line to didSelectItem.
 */
#include "SKPlimoPlugin/Toolbar/SKPStatusItem.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/UIElements/SKPElidingLabel.hpp"

namespace skp {
namespace {

std::string statusAssetCount(long long count) { return pluralize(std::to_string(count) + " asset", count); }

constexpr int kStatusRowHeight = 18;
constexpr int kStatusWidth = 180;
// A line wider than the usual width widens the list, up to this.
constexpr int kMaxStatusWidth = 480;
constexpr int kStatusTextPixels = 10;

}  // namespace

SKPStatusItem SKPStatusItem::push(long long count) {
    // The icon name has to be a std::string here: a bare literal converts to bool more readily
    // than to std::string and would pick the constructor that takes the success flag. The same
    // goes for pull and conflicts.
    return {statusAssetCount(count) + " should be pushed", std::string("sk_status_push")};
}
SKPStatusItem SKPStatusItem::pull(long long count) {
    return {statusAssetCount(count) + " should be pulled", std::string("sk_status_pull")};
}
SKPStatusItem SKPStatusItem::conflicts(long long count) {
    return {pluralize(std::to_string(count) + " conflict", count), std::string("sk_status_conflict")};
}
SKPStatusItem SKPStatusItem::upToDate() { return {"No changes found", true}; }
SKPStatusItem SKPStatusItem::unlinked() { return {"Link to a Kit", false}; }
SKPStatusItem SKPStatusItem::addedToPlimo(long long count) {
    return {statusAssetCount(count) + " added to Plimo", true};
}
SKPStatusItem SKPStatusItem::updatedInPlimo(long long count) {
    return {statusAssetCount(count) + " updated in Plimo", true};
}
SKPStatusItem SKPStatusItem::addedToDocument(long long count) {
    return {statusAssetCount(count) + " added to document", true};
}
SKPStatusItem SKPStatusItem::updatedInDocument(long long count) {
    return {statusAssetCount(count) + " updated in document", true};
}
SKPStatusItem SKPStatusItem::failedObjects(const std::string& noun, const std::string& rest,
                                           const nlohmann::json& objects) {
    const auto count = static_cast<long long>(objects.is_array() ? objects.size() : 0);
    // The noun is made plural before the rest is added, so two objects give "2 assets" and then "
    // could not be loaded". Objects that are not an array count as 0 and are stored as an empty
    // array, so info is set either way.
    SKPStatusItem item(pluralize(std::to_string(count) + " " + noun, count) + rest, false);
    item.info_ = nlohmann::json{{"objects", objects.is_array() ? objects : nlohmann::json::array()}};
    return item;
}
SKPStatusItem SKPStatusItem::pushErrors(const nlohmann::json& objects) { return failedObjects("error", "", objects); }
SKPStatusItem SKPStatusItem::notLoaded(const nlohmann::json& objects) {
    return failedObjects("asset", " could not be loaded", objects);
}

std::string SKPStatusItem::imageName() const {
    if (!imageName_.empty()) {
        return imageName_;
    }
    return success_ ? "sk_status_success" : "sk_status_error";
}

QIcon SKPStatusItem::image() const { return imageNamed(imageName()); }

SKPStatusDetailController::SKPStatusDetailController(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
    setObjectName("SKPStatusDetailController");
    rows_->setContentsMargins(0, 3, 0, 3);
    rows_->setSpacing(0);
    setStatusItems({});
}

void SKPStatusDetailController::setStatusItems(std::vector<SKPStatusItem> items) {
    items_ = std::move(items);
    const int lines = static_cast<int>(items_.size());
    // The 6 is the layout's top and bottom margin of 3 each: three lines give 18 * 3 + 6 = 60. The
    // width is provisional until the rows are measured.
    preferredSize_ = lines == 0 ? QSize(kStatusWidth, 26) : QSize(kStatusWidth, kStatusRowHeight * lines + 6);
    int widest = 0;
    // takeAt only detaches a row from the layout, so both the row's widget and its layout item
    // have to be deleted here.
    while (QLayoutItem* old = rows_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    const auto addRow = [this, &widest](const QString& text, const QIcon& icon, const SKPStatusItem* item) {
        auto* row = new QWidget;
        row->setObjectName("SKPStatusItemCell");
        row->setFixedHeight(kStatusRowHeight);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 0, 6, 0);
        layout->setSpacing(4);
        auto* badge = new QLabel;
        badge->setObjectName("badgeImageView");
        badge->setPixmap(icon.pixmap(12, 12));
        badge->setFixedSize(12, 12);
        // The list widens for a line that does not fit (three-digit counts, say); one
        // that is wider still ends in "…".
        auto* title = new SKPElidingLabel(text);
        title->setObjectName("titleLabel");
        title->setStyleSheet(QString("font-size: %1px;").arg(kStatusTextPixels));
        layout->addWidget(badge);
        layout->addWidget(title, 1);
        // The text is measured with the same pixel size that the style sheet sets, and the two
        // must stay equal. The sum follows the row: margin 6, badge 12, spacing 4, text, 2 to
        // spare, margin 6. A text 200 wide needs 230.
        QFont small = title->font();
        small.setPixelSize(kStatusTextPixels);
        int width = 6 + 12 + 4 + QFontMetrics(small).horizontalAdvance(text) + 2 + 6;
        if (item != nullptr && item->info()) {
            auto* button = new QPushButton(tr("Show"));
            button->setObjectName("button");
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(
                "QPushButton#button { border: none; padding: 0 2px; font-size: 10px; font-weight: bold; "
                "color: rgb(30, 134, 248); }");
            // The button keeps its own copy, because item points into items_, which the next call
            // replaces.
            const SKPStatusItem line = *item;
            connect(button, &QPushButton::clicked, this, [this, line] {
                if (didSelectItem) {
                    didSelectItem(line);
                }
            });
            layout->addWidget(button);
            width += 4 + button->sizeHint().width();
        }
        rows_->addWidget(row);
        widest = std::max(widest, width);
    };
    if (items_.empty()) {
        addRow(tr("Nothing to show"), imageNamed("sk_status_success"), nullptr);
    }
    for (const SKPStatusItem& item : items_) {
        addRow(QString::fromStdString(item.message()), item.image(), &item);
    }
    // A widest row of 130 still gives 180 and one of 230 gives 230, while one of 600 stops at 480
    // and its label is shortened.
    preferredSize_.setWidth(std::clamp(widest, kStatusWidth, kMaxStatusWidth));
    setFixedSize(preferredSize_);
    updateGeometry();
}

}  // namespace skp
