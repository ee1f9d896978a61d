/*
 * Turns requests to pin, centre or size a view into rules on its parent's layout. The pinning and
 * centring calls get that layout from layoutOf(); for a view without a parent they add nothing,
 * and those that return rules return null pointers. sizeRules() does not go through layoutOf() and
 * falls back to the view's own size limits instead.
 */
#include "PlimoApp/PUIKit/LayoutHelpers.hpp"

#include "PlimoCore/Logging/Logger.hpp"

namespace plimo::app {

namespace {

using A = PinConstraint::Attribute;

// The parent's layout, or none with the warning that the pinning forms give.
PinLayout* layoutOf(QWidget* view) {
    if (view->parentWidget() == nullptr) {
        log::debug("VEDivuvev Warning: Attempt to add contraints to match parent but the view had not superview.");
        return nullptr;
    }
    return &PinLayout::of(view->parentWidget());
}

// Tests whether a constant is present, not its value: an inset of 0 adds a rule, an absent one
// adds none and leaves a null pointer in the caller's result.
PinConstraint* addIf(PinLayout& layout, QWidget* view, A attribute, OptionalInset constant, double sign) {
    return constant ? layout.add(view, attribute, *constant, sign) : nullptr;
}

}  // namespace

std::array<PinConstraint*, 4> matchParent(QWidget* view, OptionalInset left, OptionalInset top, OptionalInset right,
                                          OptionalInset bottom) {
    PinLayout* layout = layoutOf(view);
    if (layout == nullptr) {
        return {};
    }
    PinConstraint* topRule = addIf(*layout, view, A::top, top, 1);
    PinConstraint* bottomRule = addIf(*layout, view, A::bottom, bottom, 1);
    PinConstraint* rightRule = addIf(*layout, view, A::right, right, 1);
    PinConstraint* leftRule = addIf(*layout, view, A::left, left, 1);
    // The result runs left, top, right, bottom, whatever the order in which the rules were added.
    return {leftRule, topRule, rightRule, bottomRule};
}

std::array<PinConstraint*, 4> matchParent(QWidget* view, const std::optional<QMarginsF>& insets) {
    PinLayout* layout = layoutOf(view);
    if (layout == nullptr) {
        return {};
    }
    // Absent insets mean 0 on each side, so this form adds all four rules where the other one
    // skips the sides left out.
    const QMarginsF margins = insets.value_or(QMarginsF());
    // Top and left go in negated with sign -1, so a margin of 8 is passed as -8; bottom and right
    // keep their value with sign 1.
    PinConstraint* top = layout->add(view, A::top, -margins.top(), -1);
    PinConstraint* bottom = layout->add(view, A::bottom, margins.bottom(), 1);
    PinConstraint* right = layout->add(view, A::right, margins.right(), 1);
    PinConstraint* left = layout->add(view, A::left, -margins.left(), -1);
    // The order here is top, right, bottom, left, so an index into the other form's result does
    // not fit this one.
    return {top, right, bottom, left};
}

void matchParentHorizontally(QWidget* view, OptionalInset left, OptionalInset right, double centerY) {
    if (PinLayout* layout = layoutOf(view)) {
        // The vertical centre is pinned even when both insets are absent.
        layout->add(view, A::centerY, centerY, 1);
        addIf(*layout, view, A::right, right, 1);
        // The inset is negated only when present, since reading an empty optional is undefined.
        addIf(*layout, view, A::left, left ? std::optional(-*left) : std::nullopt, -1);
    }
}

void matchParentVertically(QWidget* view, OptionalInset top, OptionalInset bottom, double centerX) {
    if (PinLayout* layout = layoutOf(view)) {
        layout->add(view, A::centerX, centerX, 1);
        addIf(*layout, view, A::top, top ? std::optional(-*top) : std::nullopt, -1);
        addIf(*layout, view, A::bottom, bottom, 1);
    }
}

std::array<PinConstraint*, 2> centerInParent(QWidget* view, double x, double y) {
    PinLayout* layout = layoutOf(view);
    if (layout == nullptr) {
        return {};
    }
    PinConstraint* centreY = layout->add(view, A::centerY, y, 1);
    PinConstraint* centreX = layout->add(view, A::centerX, x, 1);
    // The x rule comes first in the result although it was added second.
    return {centreX, centreY};
}

namespace {

// Size rules live on the parent's layout; a view without a parent keeps them as
// its own fixed or minimum size.
std::array<PinConstraint*, 2> sizeRules(QWidget* view, OptionalInset width, OptionalInset height, A widthRule,
                                        A heightRule) {
    if (view->parentWidget() == nullptr) {
        // One flag settles both sides, because callers pass the two rules as a pair: both fixed or
        // both minimum.
        const bool minimum = widthRule == A::minWidth;
        if (width) {
            // The cast drops the fraction, so a width of 99.8 becomes 99.
            minimum ? view->setMinimumWidth(static_cast<int>(*width)) : view->setFixedWidth(static_cast<int>(*width));
        }
        if (height) {
            minimum ? view->setMinimumHeight(static_cast<int>(*height))
                    : view->setFixedHeight(static_cast<int>(*height));
        }
        // No rules exist in this case, so the caller gets null pointers and has nothing to adjust
        // later.
        return {};
    }
    PinLayout& layout = PinLayout::of(view->parentWidget());
    PinConstraint* widthConstraint = addIf(layout, view, widthRule, width, 1);
    PinConstraint* heightConstraint = addIf(layout, view, heightRule, height, 1);
    return {widthConstraint, heightConstraint};
}

}  // namespace

std::array<PinConstraint*, 2> constrainSize(QWidget* view, double width, double height) {
    // A side of 0 or less is left free. minimumSize() has no such test and passes a 0 on as a
    // rule.
    return sizeRules(view, width > 0 ? OptionalInset(width) : std::nullopt,
                     height > 0 ? OptionalInset(height) : std::nullopt, A::width, A::height);
}

std::array<PinConstraint*, 2> minimumSize(QWidget* view, OptionalInset width, OptionalInset height) {
    return sizeRules(view, width, height, A::minWidth, A::minHeight);
}

}  // namespace plimo::app
