// The application's main window: natively decorated, empty until the shell
// fills it. GUI thread only.
#pragma once

#include <QMainWindow>

namespace plimo::app {

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace plimo::app
