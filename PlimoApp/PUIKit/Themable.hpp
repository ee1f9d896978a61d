// Views that restyle when the current theme changes. A view calls
// followTheme(this) once (usually in its constructor); applyTheme() then runs at
// once and after every change of the current theme, until the view is destroyed.
// GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/PlimoTheme.hpp"

class QObject;

namespace plimo::app {

class Themable {
public:
    virtual ~Themable() = default;
    virtual void applyTheme(const PlimoTheme& theme) = 0;
};

// `view` is both the QObject whose life bounds the subscription and the Themable.
void followTheme(QObject* view, Themable* themable);

}  // namespace plimo::app
