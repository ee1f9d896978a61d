// A frameless top-level window for panels that run on their own (an alert before
// any main window exists): see-through outside its content, able to take the
// keyboard focus, resizable. It has no state of its own. GUI thread only.
#pragma once

#include <QWidget>

namespace plimo::app {

class NoTitleWindow : public QWidget {
    Q_OBJECT

public:
    explicit NoTitleWindow(QWidget* parent = nullptr);

    // Shows `content` over the whole window; the window takes it over.
    void setContent(QWidget* content);
};

}  // namespace plimo::app
