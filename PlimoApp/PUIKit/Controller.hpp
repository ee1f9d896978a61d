// The base of every screen controller: a widget with the life-cycle hooks that
// screens override. viewDidLoad() runs once, before the first show (or when
// loadViewIfNeeded() asks for it sooner); will/did appear run each time the
// widget is shown, will/did disappear each time it is hidden. Child controllers
// are child widgets, owned through their QObject parent. GUI thread only.
#pragma once

#include <QWidget>

namespace plimo::app {

class Controller : public QWidget {
    Q_OBJECT

public:
    explicit Controller(QWidget* parent = nullptr);

    bool isViewLoaded() const { return loaded_; }
    // Runs viewDidLoad() unless it has run.
    void loadViewIfNeeded();

    // Makes `child` a child controller (and child widget) of this one.
    void addChildController(Controller* child);

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    // After the show has been handled, on the next turn of the event loop.
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool loaded_ = false;
};

}  // namespace plimo::app
