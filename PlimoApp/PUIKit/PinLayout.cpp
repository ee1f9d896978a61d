/*
 * Positions child widgets by distances from their parent's edges or centre. A parent has one
 * PinLayout, found again by its object name, and the constraints are that object's QObject
 * children, so no separate list is kept. add(), setConstant() and the parent's resize and layout
 * requests all lead to place(), which collects one child's rules and solves each axis by itself.
 */
#include "PlimoApp/PUIKit/PinLayout.hpp"

#include <QEvent>
#include <algorithm>
#include <array>

namespace plimo::app {

namespace {
constexpr const char* kObjectName = "plimo_pin_layout";
}  // namespace

PinConstraint::PinConstraint(QWidget* view, Attribute attribute, double constant, double sign)
    : view_(view), attribute_(attribute), constant_(constant), sign_(sign) {}

// Lays out all pinned children of the parent again, not just this one; a constraint outside a
// PinLayout merely stores the number.
void PinConstraint::setConstant(double constant) {
    constant_ = constant;
    if (auto* layout = qobject_cast<PinLayout*>(parent())) {
        layout->layoutChildren();
    }
}

PinLayout::PinLayout(QWidget* parent) : QObject(parent) {
    setObjectName(QLatin1String(kObjectName));
    parent->installEventFilter(this);
}

PinLayout& PinLayout::of(QWidget* parent) {
    // Only direct children are searched, so the layout of a nested widget is not taken for this
    // one's.
    if (auto* existing = parent->findChild<PinLayout*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new PinLayout(parent);
}

QWidget* PinLayout::parentWidget() const { return static_cast<QWidget*>(parent()); }

PinConstraint* PinLayout::add(QWidget* child, PinConstraint::Attribute attribute, double constant, double sign) {
    // A child keeps one constraint per attribute. The replaced one is deleted, so a pointer add()
    // returned for it earlier must not be used again.
    for (auto* old : findChildren<PinConstraint*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old->view() == child && old->attribute() == attribute) {
            delete old;
        }
    }
    auto* constraint = new PinConstraint(child, attribute, constant, sign);
    constraint->setParent(this);
    place(child);
    return constraint;
}

void PinLayout::layoutChildren() {
    QList<QWidget*> placed;
    for (auto* constraint : findChildren<PinConstraint*>(QString(), Qt::FindDirectChildrenOnly)) {
        QWidget* child = constraint->view();
        // A child with several constraints is placed once per pass, since place() reads all its
        // rules together.
        if (child != nullptr && !placed.contains(child)) {
            placed.append(child);
            place(child);
        }
    }
}

bool PinLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        layoutChildren();
    }
    return QObject::eventFilter(watched, event);
}

void PinLayout::place(QWidget* child) {
    using A = PinConstraint::Attribute;
    // Indexed by the attribute's enum value, so a further attribute needs a larger array.
    std::array<std::optional<double>, 10> rule;
    for (auto* constraint : findChildren<PinConstraint*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (constraint->view() == child) {
            rule[static_cast<std::size_t>(constraint->attribute())] = constraint->value();
        }
    }
    auto get = [&rule](A attribute) { return rule[static_cast<std::size_t>(attribute)]; };
    // One axis: extent of the parent, the child's current position and hint.
    auto axis = [&](double extent, double current, double hint, A leading, A trailing, A centre, A fixed, A minimum) {
        double size = hint;
        // Two pinned edges beat a fixed size: in an extent of 400 with 16 on each side the size is
        // 368.
        if (get(leading) && get(trailing)) {
            size = extent - *get(leading) - *get(trailing);
        } else if (get(fixed)) {
            size = *get(fixed);
        }
        // The minimum beats the edges too: in an extent of 100, insets of 16 give 68, but a
        // minimum of 80 keeps 80, and the child runs past its trailing inset.
        size = std::max(size, get(minimum).value_or(0.0));
        double position = current;
        // The leading edge wins over the trailing one, and that over the centre; with none the
        // child stays where it is.
        if (get(leading)) {
            position = *get(leading);
        } else if (get(trailing)) {
            position = extent - *get(trailing) - size;
        } else if (get(centre)) {
            // A positive centre constant moves the child towards the start: (400 - 100) / 2 - 10 =
            // 140.
            position = (extent - size) / 2 - *get(centre);
        }
        return std::pair{position, std::max(0.0, size)};
    };
    // A widget without a valid size hint keeps its current size where no rule sets one.
    const QSize hint = child->sizeHint().isValid() ? child->sizeHint() : child->size();
    const auto [x, width] =
        axis(parentWidget()->width(), child->x(), hint.width(), A::left, A::right, A::centerX, A::width, A::minWidth);
    const auto [y, height] = axis(parentWidget()->height(), child->y(), hint.height(), A::top, A::bottom, A::centerY,
                                  A::height, A::minHeight);
    child->setGeometry(QRectF(x, y, width, height).toRect());
}

}  // namespace plimo::app
