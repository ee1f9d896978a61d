/*
 * Asks for a replacement file in an overlay and hands it to a completion as an AssetImport. Drop,
 * paste and the file chooser each build an import and meet in finish, which runs the completion
 * and then close; cancelling goes straight to close. The closed_ flag makes the ending happen
 * once, even if one path leads back into another. During a drag an animation moves dashPhase_,
 * which the drop zone reads from the overlay whenever it paints.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/ReplaceDropController.hpp"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/Pasteboard/QtDragInfo.hpp"

namespace plimo::app {

const QColor ReplaceDropController::kOutlineColor = QColor(255, 97, 97);

namespace {

constexpr int kReplaceZoneWidth = 360;
constexpr int kReplaceZoneHeight = 220;

// The drop zone: its dashed outline is painted from the overlay's phase.
class ReplaceDropZone : public QWidget {
public:
    explicit ReplaceDropZone(const ReplaceDropController& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName(QStringLiteral("dropZone"));
        // The overlay creates its buttons before the zone, so the zone lies above "Choose File".
        // Letting mouse events through, for its labels too, is what keeps that button clickable.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (rect().isEmpty()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(ReplaceDropController::kOutlineColor, 1);
        // Dash lengths are counted in pen widths, and the pen is 1 wide, so the line runs 5 on and
        // 5 off.
        pen.setDashPattern({ReplaceDropController::kDashLength, ReplaceDropController::kDashLength});
        pen.setDashOffset(owner_.dashPhase());
        painter.setPen(pen);
        QPainterPath path;
        // Moving in by half a pixel centres the 1-wide line on the edge pixels, so the widget's
        // border doesn't cut off half of it.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ReplaceDropController::kCornerRadius,
                            ReplaceDropController::kCornerRadius);
        painter.drawPath(path);
    }

private:
    const ReplaceDropController& owner_;
};

}  // namespace

ReplaceDropController::ReplaceDropController()
    : dropZone_(nullptr),
      chooseFilesButton_(new VQButton(this)),
      cancelButton_(new VQButton(this)),
      march_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("replaceDropOverlay"));
    setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.98));
    dropZone_ = new ReplaceDropZone(*this, this);
    auto* title = new QLabel(QStringLiteral("Drop a file here to replace this asset"), dropZone_);
    title->setObjectName(QStringLiteral("replaceDropTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 60, kReplaceZoneWidth, 24);
    auto* detail = new QLabel(QStringLiteral("or paste one, or"), dropZone_);
    detail->setAlignment(Qt::AlignCenter);
    detail->setGeometry(0, 88, kReplaceZoneWidth, 20);
    chooseFilesButton_->setObjectName(QStringLiteral("chooseFilesButton"));
    chooseFilesButton_->setText(QStringLiteral("Choose File"));
    chooseFilesButton_->apply(PMButtonStyle::primary);
    cancelButton_->setObjectName(QStringLiteral("replaceCancelButton"));
    cancelButton_->setText(QStringLiteral("Cancel"));
    cancelButton_->apply(PMButtonStyle::subtle);
    connect(chooseFilesButton_, &QAbstractButton::clicked, this, &ReplaceDropController::chooseFiles);
    connect(cancelButton_, &QAbstractButton::clicked, this, &ReplaceDropController::cancel);
    march_->setStartValue(0.0);
    // A round ends at 10, exactly one dash plus one gap, so the jump back to 0 can't be seen. A
    // round takes 750 ms, and 1000 rounds last 12.5 minutes.
    march_->setEndValue(kDashPhaseEnd);
    march_->setDuration(static_cast<int>(kDashPeriod * 1000));
    march_->setLoopCount(1000);
    connect(march_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        dashPhase_ = value.toDouble();
        dropZone_->update();
    });
    setDragDelegate(this);
    setFocusPolicy(Qt::StrongFocus);
    installEventFilter(this);
}

// The parent must not be null. setParent hides a widget, so showing comes after it; QWidget::show
// is named in full because this method hides it. The filter on the parent lets eventFilter follow
// its size.
void ReplaceDropController::show(QWidget* parent, Completion completion) {
    completion_ = std::move(completion);
    setParent(parent);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    QWidget::show();
    raise();
    setFocus();
}

// In a 1000 by 800 overlay the zone is 360 by 220 at (320, 270), 20 above the middle; at 300 by
// 200 it shrinks to 260 by 120. The max with 0 stops the size from going negative, and an empty
// zone paints nothing.
void ReplaceDropController::resizeEvent(QResizeEvent* event) {
    OverlayView::resizeEvent(event);
    const QSize zone(std::min(kReplaceZoneWidth, std::max(0, width() - 40)),
                     std::min(kReplaceZoneHeight, std::max(0, height() - 80)));
    dropZone_->setGeometry((width() - zone.width()) / 2, (height() - zone.height()) / 2 - 20, zone.width(),
                           zone.height());
    const QRect zoneFrame = dropZone_->geometry();
    chooseFilesButton_->setGeometry(zoneFrame.center().x() - 60, zoneFrame.top() + 120, 120, 26);
    cancelButton_->setGeometry(zoneFrame.center().x() - 40, zoneFrame.bottom() + 16, 80, 26);
}

bool ReplaceDropController::eventFilter(QObject* watched, QEvent* event) {
    // The parent already has its new size when its resize event arrives, so its rect is current
    // here.
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    // Paste is not a key here: the menu bar's Paste command takes Ctrl+V first and
    // hands it to the overlay.
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return OverlayView::eventFilter(watched, event);
}

// An import that comes after closing is dropped. The completion runs from a local variable, so it
// may call cancel: close then clears completion_ without destroying the running function, and the
// close below returns at once.
void ReplaceDropController::finish(std::shared_ptr<AssetImport> import) {
    if (closed_) {
        return;
    }
    // Taken first, so a completion that reaches this overlay again cannot run twice.
    Completion completion = std::exchange(completion_, {});
    if (completion) {
        completion(std::move(import));
    }
    close();
}

void ReplaceDropController::cancel() { close(); }

void ReplaceDropController::paste(const Pasteboard& pasteboard) { finish(std::make_shared<AssetImport>(pasteboard)); }

void ReplaceDropController::chooseFiles() {
    // The dialog deletes itself on closing, which sets the QPointer chooser_ back to null, so
    // there is one chooser at a time and a later one can open.
    if (chooser_ || closed_) {
        return;
    }
    auto* chooser = new QFileDialog(window());
    chooser->setObjectName(QStringLiteral("replaceChooser"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog has the grid layout that the message label is added to below; a native one
    // would not show it.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setWindowTitle(QStringLiteral("Import Assets"));
    chooser->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    QStringList patterns;
    for (const std::string_view type : allAllowedFileTypes()) {
        patterns << QStringLiteral("*.") + toQString(type).toLower();
    }
    chooser->setNameFilter(QStringLiteral("Assets (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (auto* grid = qobject_cast<QGridLayout*>(chooser->layout())) {
        auto* message = new QLabel(QStringLiteral("Select an SVG, EPS, PNG, GIF or JPG files"), chooser);
        message->setObjectName(QStringLiteral("replaceChooserMessage"));
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    chooser_ = chooser;
    const QPointer<ReplaceDropController> self(this);
    connect(chooser, &QFileDialog::finished, this, [self, chooser](int result) {
        if (!self) {
            return;
        }
        if (result != QDialog::Accepted || chooser->selectedFiles().isEmpty()) {
            self->cancel();
            return;
        }
        std::vector<std::filesystem::path> paths;
        for (const QString& file : chooser->selectedFiles()) {
            paths.emplace_back(toStdString(file));
        }
        self->finish(std::make_shared<AssetImport>(paths));
    });
    chooser->open();
}

// Starting again while running changes nothing, so the dashes don't jump. Stopping leaves the last
// phase in place, so it is set to 0 and repainted by hand.
void ReplaceDropController::setDropZoneAnimating(bool animating) {
    if (animating) {
        if (march_->state() != QAbstractAnimation::Running) {
            march_->start();
        }
        return;
    }
    march_->stop();
    dashPhase_ = 0;
    dropZone_->update();
}

bool ReplaceDropController::isDropZoneAnimating() const { return march_->state() == QAbstractAnimation::Running; }

bool ReplaceDropController::draggingEntered(QDragEnterEvent& event) {
    setDropZoneAnimating(true);
    // Copy tells the drag's source to keep its file, where a move could make it remove it. Each
    // later event brings its own proposed action, so the other handlers set it again.
    event.setDropAction(Qt::CopyAction);
    return true;
}

bool ReplaceDropController::draggingUpdated(QDragMoveEvent& event) {
    event.setDropAction(Qt::CopyAction);
    return true;
}

void ReplaceDropController::draggingExited() { setDropZoneAnimating(false); }

void ReplaceDropController::draggingEnded() { setDropZoneAnimating(false); }

bool ReplaceDropController::performDragOperation(QDropEvent& event) {
    event.setDropAction(Qt::CopyAction);
    const QtDragInfo drag(event.mimeData(), QtDragInfo::nextIdentity());
    finish(AssetImport::from(drag));
    return true;
}

void ReplaceDropController::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    completion_ = {};
    setDropZoneAnimating(false);
    if (chooser_) {
        // Closing the dialog emits finished, which would call cancel; cutting the connection first
        // prevents that.
        chooser_->disconnect(this);
        chooser_->close();
    }
    if (parentWidget() != nullptr) {
        parentWidget()->removeEventFilter(this);
    }
    hide();
    // close can run inside this object's own event filter or a button's click, so deletion waits
    // for the event loop, while hide takes the overlay off the screen now.
    deleteLater();
}

}  // namespace plimo::app
