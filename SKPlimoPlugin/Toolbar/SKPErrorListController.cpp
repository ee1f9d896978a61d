/*
 * Shows failed objects as painted rows in a modal dialog. The dialog owns the object list; the
 * model supplies only the row count and row size, and the delegate paints each row straight from
 * the dialog's objects by row number. A preview that arrives later triggers a repaint, in which
 * the delegate asks for it again.
 */
#include "SKPlimoPlugin/Toolbar/SKPErrorListController.hpp"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"

namespace skp {
// Stands outside the unnamed namespace because the header forward-declares it in skp. It refers to
// the given list without copying it, so that list must outlive the model.
class ErrorListModel : public QAbstractListModel {
public:
    explicit ErrorListModel(const SyncObjectList& objects) : objects_(objects) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(objects_.size());
    }
    QVariant data(const QModelIndex&, int role) const override {
        // QStyledItemDelegate::sizeHint() takes a valid SizeHintRole value as the row's size. Text
        // and colours do not come from the model.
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
    ErrorRowDelegate(SKPErrorListController& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const SyncObjectList& objects = list_.objects();
        if (index.row() < 0 || index.row() >= static_cast<int>(objects.size())) {
            return;
        }
        const SKPSyncObject& object = *objects[static_cast<std::size_t>(index.row())];
        painter->save();
        const QRect rect = option.rect;
        // Eight pixels above and below the 40-pixel box fill the 56-pixel row.
        const QRect preview(rect.left() + 12, rect.top() + 8, 40, 40);
        const bool colour = object.type() == "COLOR";
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour ? previewColour(object) : kPreviewBoxGrey);
        painter->drawRoundedRect(preview, 4, 4);
        if (!colour) {
            drawFittedPreview(*painter, preview.adjusted(2, 2, -2, -2), list_.preview(object));
        }
        QFont font = option.font;
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(Qt::black);
        // QRect::right() is left + width - 1, so the text starts at 12 + 39 + 12 = 63. In a
        // 422-pixel row it is 342 wide and ends 17 pixels short of the edge.
        painter->drawText(QRect(preview.right() + 12, rect.top() + 8, rect.width() - 80, 20),
                          Qt::AlignLeft | Qt::AlignVCenter, SKPErrorListController::titleForObject(object));
        font.setPixelSize(11);
        painter->setFont(font);
        painter->setPen(QColor(0, 0, 0, 128));
        // The error may be null or of another shape: get<std::string>() throws on a non-string,
        // and [] on a const object needs an existing key. In those cases the message line stays
        // empty.
        const std::string message =
            object.error().is_object() && object.error().contains("message") && object.error()["message"].is_string()
                ? object.error()["message"].get<std::string>()
                : std::string();
        painter->drawText(QRect(preview.right() + 12, rect.top() + 28, rect.width() - 80, 20),
                          Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(message));
        if (index.row() + 1 < static_cast<int>(objects.size())) {
            painter->setPen(borderColor());
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        }
        painter->restore();
    }

private:
    SKPErrorListController& list_;
};

}  // namespace

QString SKPErrorListController::titleForObject(const SKPSyncObject& object) {
    if (object.type() == "COLOR") {
        return QString::fromStdString(hexStringFromColor(previewColour(object)));
    }
    // The document's name, else the kit's: a pulled object may have no document side.
    return QString::fromStdString(object.name().value_or("Unnamed"));
}

QImage SKPErrorListController::preview(const SKPSyncObject& object) {
    const auto side = object.object() ? SKPPreviewGenerator::sketch : SKPPreviewGenerator::plimo;
    return previews_.preview(object, side,
                             [list = QPointer<QListView>(list_)](const SKPPreviewGenerator&, const QImage&) {
                                 if (list != nullptr) {
                                     list->viewport()->update();
                                 }
                             });
}

SKPErrorListController::SKPErrorListController(SyncObjectList objects, QWidget* parent, PreviewSource previews)
    : QDialog(parent),
      objects_(std::move(objects)),
      model_(std::make_unique<ErrorListModel>(objects_)),
      previews_(std::move(previews)) {
    setObjectName("SKPErrorListController");
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    list_ = new QListView;
    list_->setObjectName("errorList");
    // The view takes ownership of neither model nor delegate: model_ owns the one, and the parent
    // argument hands the other to the list.
    list_->setModel(model_.get());
    list_->setItemDelegate(new ErrorRowDelegate(*this, list_));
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

// Members are destroyed before the base class deletes the child widgets, so the list would
// otherwise outlive the model it is still set to.
SKPErrorListController::~SKPErrorListController() { list_->setModel(nullptr); }

}  // namespace skp
