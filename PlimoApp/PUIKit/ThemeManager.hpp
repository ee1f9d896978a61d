// The process-wide current theme. The application installs the default theme at
// launch and a space's theme while that space is shown; themeChanged tells the
// views that restyle (see Themable). GUI thread only.
#pragma once

#include <QObject>
#include <memory>

#include "PlimoApp/PUIKit/PlimoTheme.hpp"

namespace plimo::app {

class ThemeManager : public QObject {
    Q_OBJECT

public:
    static ThemeManager& shared();

    // The installed theme; the default theme until another is installed.
    std::shared_ptr<const PlimoTheme> current();
    // Installs `theme` and emits themeChanged; the previous theme is released once
    // nobody holds it.
    void setCurrent(PlimoTheme theme);

signals:
    void themeChanged();

private:
    std::shared_ptr<const PlimoTheme> current_;
};

}  // namespace plimo::app
