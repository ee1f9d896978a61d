// What assistive technology sees of a FlowGridView: a list whose children are the
// grid's rows, each named by the model's accessible text (its display text when it
// has none), with its place on screen and whether it is selected or current.
// Installed once, by the first grid made. GUI thread only.
#pragma once

namespace plimo::app {

void installFlowGridAccessibility();

}  // namespace plimo::app
