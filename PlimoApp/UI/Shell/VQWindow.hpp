// The application's main window: natively decorated, 1120 by 720 at first and
// never smaller than 860 by 560. Its content is one screen (a RootController) that
// the window controller swaps; closing it asks `shouldClose`, so closing the window
// goes through the same quit decision as Quit. GUI thread only.
#pragma once

#include <QMainWindow>
#include <functional>

namespace plimo::app {

class VQWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize kInitialSize{1120, 720};
    static constexpr QSize kMinimumSize{860, 560};

    explicit VQWindow(QWidget* parent = nullptr);

    // Asked when the user closes the window; false keeps it open. None: it closes.
    std::function<bool()> shouldClose;

signals:
    // The window entered (true) or left (false) full screen.
    void fullScreenChanged(bool fullScreen);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool fullScreen_ = false;
};

}  // namespace plimo::app
