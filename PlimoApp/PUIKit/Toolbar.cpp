#include "PlimoApp/PUIKit/Toolbar.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

Toolbar::Item::Item(QAbstractButton* button, std::optional<QString> identifier, Handler handler)
    : identifier(std::move(identifier)), handler(std::move(handler)), view_(button) {
    if (this->handler) {
        listenTo(button);
    }
}

Toolbar::Item::Item(QWidget* view) : view_(view) {}

Toolbar::Item::~Item() {
    if (view_ && !view_->parent()) {
        delete view_.data();
    }
}

void Toolbar::Item::listenTo(QAbstractButton* button) {
    if (!receiver_) {
        receiver_ = std::make_unique<QObject>();
    }
    QObject::connect(button, &QAbstractButton::clicked, receiver_.get(), [this] { buttonSelected(); });
}

void Toolbar::Item::buttonSelected() {
    if (handler) {
        handler(*this);
    }
}

Toolbar::Toolbar(QWidget* parent) : VQView(parent) {}

void Toolbar::reloadItems() {
    delete layout();
    // The old layout's minimum stays on the widget unless cleared; the new one sets its own.
    setMinimumSize(0, 0);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
    }
    const bool horizontal = orientation == Orientation::horizontal;
    auto* box = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    box->setSpacing(qRound(itemSpacing));
    const int leading = qRound(endPadding.leading);
    const int trailing = qRound(endPadding.trailing);
    if (horizontal) {
        box->setContentsMargins(leading, 0, trailing, 0);
    } else {
        box->setContentsMargins(0, leading, 0, trailing);
    }
    bool flexible = false;
    for (const std::shared_ptr<Item>& item : items) {
        QWidget* view = item ? item->view() : nullptr;
        if (!view) {
            continue;
        }
        box->addWidget(view, 0, horizontal ? Qt::AlignVCenter : Qt::AlignHCenter);
        view->show();
        const QSizePolicy policy = view->sizePolicy();
        flexible = flexible ||
                   ((horizontal ? policy.horizontalPolicy() : policy.verticalPolicy()) & QSizePolicy::ExpandFlag) != 0;
    }
    // Without a flexible space the room left over goes after the last item, so the
    // chain keeps its start inset and spacings (no spacing is added before a stretch).
    if (!flexible) {
        box->addStretch();
    }
    update();
}

namespace {

// An item whose widget is its own, made with it and referred to by nothing else, so
// that it goes with the item even while a toolbar shows it: pages make new items at
// each reload of their items, and the toolbar only lets go of the old ones' widgets.
class ToolbarOwnedViewItem : public Toolbar::Item {
public:
    using Item::Item;
    ~ToolbarOwnedViewItem() override { delete view(); }
};

}  // namespace

std::shared_ptr<Toolbar::Item> Toolbar::makeButtonItem(const QString& title, std::optional<QString> identifier,
                                                       Item::Handler handler) {
    auto* button = new VQButton();
    button->setTitle(title);
    button->setFont(systemFont(14));
    button->setTitleColor(style::mediumTextColor());
    button->setTitleHoverColor(style::accentColor());
    button->setFixedHeight(24);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return std::make_shared<ToolbarOwnedViewItem>(button, std::move(identifier), std::move(handler));
}

namespace {

// Room that grows: hugs nothing and gives way first, in both directions.
class ToolbarFlexibleSpace : public ToolbarOwnedViewItem {
public:
    ToolbarFlexibleSpace() : ToolbarOwnedViewItem(makeSpace()) {}

private:
    static QWidget* makeSpace() {
        auto* space = new QWidget();
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        space->setMinimumSize(0, 0);
        return space;
    }
};

// Any view, shown as it is.
class ToolbarViewItem : public Toolbar::Item {
public:
    explicit ToolbarViewItem(QWidget* view) : Item(view) {}
};

}  // namespace

std::shared_ptr<Toolbar::Item> Toolbar::makeViewItem(QWidget* view) { return std::make_shared<ToolbarViewItem>(view); }

std::shared_ptr<Toolbar::Item> Toolbar::makeFlexibleSpace() { return std::make_shared<ToolbarFlexibleSpace>(); }

}  // namespace plimo::app
