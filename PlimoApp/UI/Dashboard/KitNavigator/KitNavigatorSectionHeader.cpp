/*
 * Shows a section's name in a line edit that is locked except during a rename, and sorts the
 * mouse's events into clicks, drags and slow double clicks. A press records its position; a move
 * far enough from there becomes a drag, and a release without one emits clicked() and may schedule
 * a rename. Pending renames carry the value of renameGeneration_ from when they were scheduled, so
 * raising the counter cancels them. The delegate decides whether a click may rename, supplies the
 * drag's data and receives the edited text.
 */
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorSectionHeader.hpp"

#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <cmath>

#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"

namespace plimo::app {

// Forwards name changes of the shown section; a new watch per section, so a
// reused header never hears the section it showed before.
class KitNavigatorSectionHeader::Watch : public ManagedObjectObserver {
public:
    explicit Watch(KitNavigatorSectionHeader* header) : header_(header) {}
    void observedObject(ObservableManagedObject& object, const ChangedValues&) override {
        // The weak pointers cover a header or section already destroyed; the comparison drops news
        // of a section no longer shown.
        if (header_ && header_->section_.lock().get() == &object) {
            header_->showName();
        }
    }

private:
    QPointer<KitNavigatorSectionHeader> header_;
};

KitNavigatorSectionHeader::KitNavigatorSectionHeader(QWidget* parent)
    : QWidget(parent), textField_(new QLineEdit(this)) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    textField_->setFrame(false);
    textField_->setReadOnly(true);
    textField_->setAttribute(Qt::WA_TransparentForMouseEvents);
    textField_->setFocusPolicy(Qt::NoFocus);
    textField_->setStyleSheet(QStringLiteral("background: transparent;"));
    QFont font = textField_->font();
    font.setPixelSize(13);
    textField_->setFont(font);
    textField_->installEventFilter(this);
    updateTextColor();
}

KitNavigatorSectionHeader::~KitNavigatorSectionHeader() { stopWatching(); }

void KitNavigatorSectionHeader::configure(const std::shared_ptr<Section>& section) {
    // Must come before section_ is replaced, since it finds the section to unregister from through
    // section_.
    stopWatching();
    ++renameGeneration_;
    section_ = section;
    if (section) {
        watch_ = std::make_shared<Watch>(this);
        section->addObserver(watch_, {"name"});
    }
    showName();
}

void KitNavigatorSectionHeader::prepareForReuse() {
    stopWatching();
    ++renameGeneration_;
    selected_ = false;
    // A header reused under a resting pointer gets no new enter event, so the state is read from
    // Qt.
    highlighted_ = underMouse();
    start_.reset();
    dragging_ = false;
    updateTextColor();
}

void KitNavigatorSectionHeader::stopWatching() {
    if (const std::shared_ptr<Section> section = section_.lock(); section && watch_) {
        // The observer is removed while watch_ still holds it. If the section is already gone,
        // there is nothing to unregister from.
        section->removeObserver(*watch_);
    }
    watch_.reset();
    section_.reset();
}

void KitNavigatorSectionHeader::showName() {
    const std::shared_ptr<Section> section = section_.lock();
    textField_->setText(section ? toQString(section->displayName()) : QString());
}

bool KitNavigatorSectionHeader::isEditing() const { return !textField_->isReadOnly(); }

void KitNavigatorSectionHeader::setSelected(bool selected) {
    selected_ = selected;
    updateTextColor();
    update();
}

void KitNavigatorSectionHeader::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateTextColor();
    update();
}

QColor KitNavigatorSectionHeader::shownTextColor() const {
    return selected_ ? ThemeManager::shared().current()->primaryColor() : style::darkTextColor();
}

void KitNavigatorSectionHeader::updateTextColor() {
    QPalette palette = textField_->palette();
    // The field's style sheet sets only the background, which leaves the text colour to the
    // palette.
    palette.setColor(QPalette::Text, shownTextColor());
    textField_->setPalette(palette);
}

void KitNavigatorSectionHeader::enterEvent(QEnterEvent*) { setHighlighted(true); }

void KitNavigatorSectionHeader::leaveEvent(QEvent*) {
    setHighlighted(false);
    // Without a start point, moves are ignored until the next press.
    start_.reset();
}

void KitNavigatorSectionHeader::mousePressEvent(QMouseEvent* event) {
    ++renameGeneration_;  // another press drops a rename still waiting
    start_ = event->position().toPoint();
    dragging_ = false;  // a finished drag takes its release with it
    doubleClicked_ = false;
}

void KitNavigatorSectionHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a double click as this event instead of a press, so the
    // press handling runs here too. It clears doubleClicked_, which is why the flag is set
    // afterwards.
    mousePressEvent(event);
    doubleClicked_ = true;
}

void KitNavigatorSectionHeader::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ || !start_) {
        return;
    }
    const QPointF moved = event->position() - QPointF(*start_);
    // A move by (2, 2) is about 2.8 long and does nothing yet; one by (3, 0) reaches the limit and
    // starts the drag.
    if (std::hypot(moved.x(), moved.y()) < kDragDistance) {
        return;
    }
    // Set before the delegate is asked, so a refused drag is not asked for again during this press
    // and its release is no click. It also stops moves that arrive while exec() runs its own event
    // loop from starting a second drag.
    dragging_ = true;
    ++renameGeneration_;
    std::unique_ptr<QMimeData> data = delegate_ != nullptr ? delegate_->sectionHeaderDragData(*this) : nullptr;
    if (!data) {
        return;
    }
    // The drop may rebuild the column and with it this header: only the delegate,
    // which outlives the drag, hears of its end.
    KitNavigatorSectionHeaderDelegate* delegate = delegate_;
    if (startDrag) {
        startDrag(std::move(data));
    } else {
        auto* drag = new QDrag(this);
        drag->setPixmap(grab());
        // Puts the pressed point of the picture under the pointer.
        drag->setHotSpot(*start_);
        // The drag takes ownership of the data.
        drag->setMimeData(data.release());
        // Returns only when the drag is over; from here on no member may be touched.
        drag->exec(Qt::MoveAction);
    }
    delegate->sectionHeaderDragEnded();
}

void KitNavigatorSectionHeader::setDropTarget(bool target) {
    if (dropTarget_ != target) {
        dropTarget_ = target;
        update();
    }
}

void KitNavigatorSectionHeader::paintEvent(QPaintEvent*) {
    if (dropTarget_) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0.9F, 0.9F, 0.9F));
    } else if (showsHoverFill()) {
        paintNavigatorHoverFill(*this);
    }
}

void KitNavigatorSectionHeader::mouseReleaseEvent(QMouseEvent*) {
    if (dragging_) {
        dragging_ = false;
        start_.reset();
        return;
    }
    start_.reset();
    // The section is chosen on every plain click, before the delegate is asked about renaming.
    emit clicked();
    if (delegate_ == nullptr || !delegate_->sectionHeaderShouldBeginEditing(*this)) {
        // Returning here leaves lastMouseUp_ unchanged, so a click that may not rename never
        // counts as the first of two.
        return;
    }
    UIClock& clock = UIClock::current();
    const double now = clock.now();
    const double sinceLast = now - lastMouseUp_;
    // Releases at 10.0 and 11.0 are 1.0 apart, so the rename is due at 11.3; at 10.0 and 10.2 they
    // are too close. Both limits are exclusive. The first click ever fails the upper limit,
    // because lastMouseUp_ starts at -1e9.
    if (!doubleClicked_ && sinceLast > kRenameWindowStart && sinceLast < kRenameWindowEnd) {
        const int generation = renameGeneration_;
        clock.singleShot(kRenameDelay, this, [this, generation] { beginRenaming(generation); });
    }
    doubleClicked_ = false;
    lastMouseUp_ = now;
}

void KitNavigatorSectionHeader::beginRenaming(int generation) {
    if (generation != renameGeneration_ || !highlighted_) {
        return;  // pressed again, dragged, reused, or the pointer has left
    }
    startRenaming();
    // Only renames begun by clicks are counted here; a direct call of startRenaming() records
    // nothing.
    Metrics::track("Rename Section", {{"source", "Click"}});
}

// Does not ask the delegate for permission, so a caller has to know that the section may be
// renamed.
void KitNavigatorSectionHeader::startRenaming() {
    ++renameGeneration_;  // a pending click rename is dropped
    textField_->setReadOnly(false);
    textField_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    textField_->setFocusPolicy(Qt::StrongFocus);
    textField_->setFocus(Qt::OtherFocusReason);
    textField_->selectAll();
}

void KitNavigatorSectionHeader::endEditing() {
    if (textField_->isReadOnly()) {
        return;
    }
    // Locked before the focus moves: the FocusOut that setFocus() causes below then finds no edit
    // running, and the delegate hears of the end once.
    textField_->setReadOnly(true);
    textField_->setAttribute(Qt::WA_TransparentForMouseEvents);
    textField_->setFocusPolicy(Qt::NoFocus);
    // When a FocusOut led here the field has already lost the focus, and the widget that took it
    // keeps it. After Return the field still has it and hands it to the parent.
    if (textField_->hasFocus() && parentWidget() != nullptr) {
        parentWidget()->setFocus(Qt::OtherFocusReason);
    }
    if (delegate_ != nullptr) {
        // The text goes out as typed, neither trimmed nor compared with the old name.
        delegate_->sectionHeaderDidEndEditing(*this, textField_->text());
    }
}

bool KitNavigatorSectionHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textField_ && isEditing()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                // The field is still editable when the delegate hears of the cancel. If it loses
                // the focus after that, endEditing() reports whatever text it then holds.
                if (delegate_ != nullptr) {
                    delegate_->sectionHeaderDidCancelEditing(*this);
                }
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                endEditing();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field ends the rename just as Return does, text included. The event goes
            // on to the line edit.
            endEditing();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KitNavigatorSectionHeader::resizeEvent(QResizeEvent*) {
    // At a width of 200 the field runs from 12 to 192.
    textField_->setGeometry(12, 0, std::max(0, width() - 20), height());
}

}  // namespace plimo::app
