// What the panels and the preferences share in their look: a few colours beyond
// the kit's style constants, and the checkbox, a square icon button that shows the
// check mark when on and nothing when off. GUI thread only.
#pragma once

#include <QColor>

namespace plimo::app {

class VQIconButton;

namespace panelstyle {

QColor darkGray();        // white 0.33, the text of list rows at rest
QColor rowTint();         // 255, 210, 214: the picker's row of the current choice
QColor checkBoxBorder();  // white 0.7: the outline of a checkbox at rest

// Makes `button` a 16-point checkbox: a bold accent red check on light grey inside a
// grey outline (darker under the pointer), reachable by Tab and pressed by Space.
void makeCheckBox(VQIconButton& button);
// Shows `on` on a checkbox made by makeCheckBox().
void showChecked(VQIconButton& button, bool on, bool animated);
// Whether a checkbox shows the check mark.
bool isChecked(const VQIconButton& button);

}  // namespace panelstyle
}  // namespace plimo::app
