#include "SKPlimoPlugin/Toolbar/SKPErrorListController.hpp"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"

namespace skp {
namespace {

// The colour of a "COLOR" object's document side, in fractions.
QColor errorRowColour(const SKPSyncObject& object) {
    const nlohmann::json colour = object.sketchJSON().value("color", nlohmann::json::object());
    const auto part = [&](const char* key, double fallback) {
        const auto value = colour.find(key);
        return value != colour.end() && value->is_number() ? std::clamp(value->get<double>(), 0.0, 1.0) : fallback;
    };
    return QColor::fromRgbF(static_cast<float>(part("red", 0)), static_cast<float>(part("green", 0)),
                            static_cast<float>(part("blue", 0)), static_cast<float>(part("alpha", 1)));
}

}  // namespace

class ErrorListModel : public QAbstractListModel {
public:
    explicit ErrorListModel(const SyncObjectList& objects) : objects_(objects) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(objects_.size());
    }
    QVariant data(const QModelIndex&, int role) const override {
        if (role == Qt::SizeHintRole) {
            return QSize(kErrorRowWidth, kErrorRowHeight);
        }
        return {};
    }
    const SyncObjectList& objects_;
};

namespace {

class ErrorRowDelegate : public QStyledItemDelegate {
public:
    ErrorRowDelegate(const SyncObjectList& objects, QObject* parent) : QStyledItemDelegate(parent), objects_(objects) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() < 0 || index.row() >= static_cast<int>(objects_.size())) {
            return;
        }
        const SKPSyncObject& object = *objects_[static_cast<std::size_t>(index.row())];
        painter->save();
        const QRect rect = option.rect;
        const QRect preview(rect.left() + 12, rect.top() + 8, 40, 40);
        const bool colour = object.type() == "COLOR";
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour ? errorRowColour(object) : QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1.0f));
        painter->drawRoundedRect(preview, 4, 4);
        QFont font = option.font;
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(Qt::black);
        painter->drawText(QRect(preview.right() + 12, rect.top() + 8, rect.width() - 80, 20),
                          Qt::AlignLeft | Qt::AlignVCenter, SKPErrorListController::titleForObject(object));
        font.setPixelSize(11);
        painter->setFont(font);
        painter->setPen(QColor(0, 0, 0, 128));
        const std::string message =
            object.error().is_object() && object.error().contains("message") && object.error()["message"].is_string()
                ? object.error()["message"].get<std::string>()
                : std::string();
        painter->drawText(QRect(preview.right() + 12, rect.top() + 28, rect.width() - 80, 20),
                          Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(message));
        if (index.row() + 1 < static_cast<int>(objects_.size())) {
            painter->setPen(QColor(0, 0, 0, 30));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        }
        painter->restore();
    }

private:
    const SyncObjectList& objects_;
};

}  // namespace

QString SKPErrorListController::titleForObject(const SKPSyncObject& object) {
    if (object.type() == "COLOR") {
        return QString::fromStdString(hexStringFromColor(errorRowColour(object)));
    }
    const auto name = object.sketchJSON().find("name");
    return name != object.sketchJSON().end() && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                                                  : QString("Unnamed");
}

SKPErrorListController::SKPErrorListController(SyncObjectList objects, QWidget* parent)
    : QDialog(parent), objects_(std::move(objects)), model_(std::make_unique<ErrorListModel>(objects_)) {
    setObjectName("SKPErrorListController");
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    list_ = new QListView;
    list_->setObjectName("errorList");
    list_->setModel(model_.get());
    list_->setItemDelegate(new ErrorRowDelegate(objects_, list_));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFixedWidth(kErrorRowWidth + 2);
    list_->setMinimumHeight(kErrorRowHeight * 4);
    column->addWidget(list_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* done = buttons->addButton("Done", QDialogButtonBox::AcceptRole);
    done->setObjectName("doneButton");
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(buttons);
}

SKPErrorListController::~SKPErrorListController() { list_->setModel(nullptr); }

}  // namespace skp
