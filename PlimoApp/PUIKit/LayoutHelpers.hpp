// The pin family: place a view in its parent with inward insets, centre it, fix
// or bound its size, on the parent's PinLayout. An absent inset makes no rule for
// its edge (it is not an inset of 0). Each returned constraint's constant follows
// the equation it stands for (first item = second item + constant):
//   matchParent(left, top, right, bottom): view.top = parent.top + top;
//     parent.bottom = view.bottom + bottom; parent.right = view.right + right;
//     view.left = parent.left + left.
//   matchParent(insets): parent.top = view.top - top; parent.right = view.right +
//     right; parent.bottom = view.bottom + bottom; parent.left = view.left - left.
//   centring: parent.centre = view.centre + offset (a positive x moves the view
//     left of centre, a positive y above it).
// The pinning and centring forms need a parent: without one they log the warning
// at debug level and make nothing. GUI thread only.
#pragma once

#include <QMargins>
#include <array>
#include <optional>

#include "PlimoApp/PUIKit/PinLayout.hpp"

namespace plimo::app {

using OptionalInset = std::optional<double>;

// The constraints in the order left, top, right, bottom.
std::array<PinConstraint*, 4> matchParent(QWidget* view, OptionalInset left, OptionalInset top, OptionalInset right,
                                          OptionalInset bottom);
// All four edges at the insets (all 0 when none); the order top, right, bottom, left.
std::array<PinConstraint*, 4> matchParent(QWidget* view, const std::optional<QMarginsF>& insets = std::nullopt);
void matchParentHorizontally(QWidget* view, OptionalInset left, OptionalInset right, double centerY);
void matchParentVertically(QWidget* view, OptionalInset top, OptionalInset bottom, double centerX);
// The centre-x and centre-y constraints.
std::array<PinConstraint*, 2> centerInParent(QWidget* view, double x, double y);
// A rule only for a value above 0; the width and height constraints.
std::array<PinConstraint*, 2> constrainSize(QWidget* view, double width, double height);
std::array<PinConstraint*, 2> minimumSize(QWidget* view, OptionalInset width, OptionalInset height);

}  // namespace plimo::app
