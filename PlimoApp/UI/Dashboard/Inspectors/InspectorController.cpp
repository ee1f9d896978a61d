/*
 * Keeps a column in step with a selection by swapping panels in and out of its content area. A
 * change arrives at itemSelectionDidChange, which picks a panel by asset count, lets it configure
 * itself and passes it to show; if the count is zero or the panel declines, the empty label
 * returns. Panels are created hidden as children of the column, moved into the content view while
 * shown and moved back by removeCurrent, so they stay owned throughout.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorController.hpp"

#include "PlimoApp/UI/Dashboard/Inspectors/ScopeMemberInspector.hpp"

#include <QLabel>
#include <QResizeEvent>

#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"

namespace plimo::app {

namespace {
const QString kNothingToInspect = QStringLiteral("Nothing to inspect");
}

InspectorController::InspectorController(QWidget* parent)
    : VQBorderView(parent), contentView_(new QWidget(this)), emptyLabel_(new QLabel(kNothingToInspect, this)) {
    setObjectName(QStringLiteral("inspector"));
    resize(200, 400);
    setBackgroundColor(cellWhite(0.98));
    setLeftBorder(true);
    setBorderWidth(1);
    setBorderColor(cellWhite(0.95));

    QFont font = emptyLabel_->font();
    font.setPixelSize(13);
    emptyLabel_->setFont(font);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    QPalette palette = emptyLabel_->palette();
    palette.setColor(QPalette::WindowText, cellWhite(0.8));
    emptyLabel_->setPalette(palette);
    emptyLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    contentView_->raise();
}

// The selection outlives the column and would otherwise keep a delegate that no longer exists. The
// QPointer is null if the selection went first.
InspectorController::~InspectorController() {
    if (selection_) {
        selection_->clearDelegate();
    }
}

void InspectorController::resizeEvent(QResizeEvent* event) {
    VQBorderView::resizeEvent(event);
    // At a width of 200 the label gets 184 pixels from x = 8 and the content 199 from x = 1;
    // narrower columns stop at 0.
    emptyLabel_->setGeometry(8, 0, std::max(0, width() - 16), height());
    // The content lies right of the left border line.
    contentView_->setGeometry(1, 0, std::max(0, width() - 1), height());
    if (current_) {
        current_->setGeometry(contentView_->rect());
    }
}

bool InspectorController::show(InspectorPanel* panel) {
    // Also covers a null panel while nothing is shown. A panel already showing stays in place, so
    // reconfiguring it does not disturb its child widgets.
    if (panel == current_.data()) {
        return false;
    }
    removeCurrent();
    current_ = panel;
    if (panel != nullptr) {
        emptyLabel_->hide();
        panel->setParent(contentView_);
        panel->setGeometry(contentView_->rect());
        // Needed after setParent, which hides a widget when it changes its parent.
        panel->show();
    } else {
        emptyLabel_->show();
    }
    return true;
}

void InspectorController::removeCurrent() {
    if (current_) {
        current_->hide();
        current_->setParent(this);  // still owned by the column, out of the content
        current_->hide();
    }
    current_.clear();
}

void InspectorController::setSelection(ItemSelection* selection) {
    // The old selection lets go first, so its later changes cannot reach this column. Setting the
    // same selection again works too, because the delegate is set anew below.
    if (selection_) {
        selection_->clearDelegate();
    }
    selection_ = selection;
    if (selection != nullptr) {
        selection->setDelegate(this);
        itemSelectionDidChange(*selection);
        return;
    }
    if (current_) {
        removeCurrent();
        emptyLabel_->show();
    }
}

// Configuring comes before showing, so a panel that returns false is never put in the column;
// control then falls through to the empty text, as it does for no assets or when firstAsset gives
// none.
void InspectorController::itemSelectionDidChange(ItemSelection& selection) {
    if (selection.assetCount() == 1) {
        if (const auto first = selection.firstAsset()) {
            ItemInspector* panel = itemVC();
            if (panel->configure(first->first, first->second)) {
                show(panel);
                return;
            }
        }
    } else if (selection.assetCount() > 1) {
        if (InspectorPanel* panel = multiItemVC(); panel != nullptr && panel->updateFromSelection(selection)) {
            show(panel);
            return;
        }
    }
    if (current_) {
        removeCurrent();
        emptyLabel_->show();
    }
}

ItemInspector* InspectorController::itemVC() {
    if (itemVC_ == nullptr) {
        itemVC_ = new ItemInspector(this);
        itemVC_->hide();
    }
    return itemVC_;
}

InspectorPanel* InspectorController::multiItemVC() {
    if (multiItemVC_ == nullptr) {
        multiItemVC_ = makeMultiItemVC();
        // Gives the new panel to the column and keeps it hidden until show is called. If the maker
        // returned null, nothing is kept and the next call asks again.
        if (multiItemVC_ != nullptr) {
            multiItemVC_->setParent(this);
            multiItemVC_->hide();
        }
    }
    return multiItemVC_;
}

InspectorPanel* InspectorController::scopeMemberVC() {
    if (scopeMemberVC_ == nullptr) {
        scopeMemberVC_ = makeScopeMemberVC();
        if (scopeMemberVC_ != nullptr) {
            scopeMemberVC_->setParent(this);
            scopeMemberVC_->hide();
        }
    }
    return scopeMemberVC_;
}

InspectorPanel* InspectorController::makeMultiItemVC() { return new MultiItemInspector; }

InspectorPanel* InspectorController::makeScopeMemberVC() { return new ScopeMemberInspector; }

// Changes only the label's text, not its visibility. While a panel covers the column the title
// waits, and it appears once the label is shown again.
void InspectorController::showSubject(const QString& title) {
    emptyLabel_->setText(title.isEmpty() ? kNothingToInspect : title);
}

// The subject is not stored apart: it is read back from the label, where the standard empty text
// counts as no subject.
QString InspectorController::subject() const {
    return emptyLabel_->text() == kNothingToInspect ? QString() : emptyLabel_->text();
}

}  // namespace plimo::app
