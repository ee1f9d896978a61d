// The maker's credit line of the about window and the debug screen: "Made with ♥
// by Tollwen" in bold 11-point type, white 0.6, the maker's name darkening to white
// 0.16 while the pointer is over it. A press opens the maker's web site (the
// service's web address) in the browser. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/AttributedButton.hpp"

namespace plimo::app {

AttributedButton* makeMadeByButton(QWidget* parent);

}  // namespace plimo::app
