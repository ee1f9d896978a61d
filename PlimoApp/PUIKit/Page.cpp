/*
 * Passes a page's parent on to Controller.
 */
#include "PlimoApp/PUIKit/Page.hpp"

namespace plimo::app {

Page::Page(QWidget* parent) : Controller(parent) {}

}  // namespace plimo::app
