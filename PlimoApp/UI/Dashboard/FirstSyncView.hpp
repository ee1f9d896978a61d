// What the dashboard shows in place of a page while a library with no space waits
// for its first sync to answer: a turning ring and "Syncing your spaces". Only the
// service's answer tells a user who has no space yet (the space form follows) from
// one whose spaces are on their way. When that sync failed it says why and offers
// "Try Again". GUI thread only.
#pragma once

#include <QWidget>

class QLabel;

namespace plimo::app {

class VQButton;
class VQProgressView;

class FirstSyncView : public QWidget {
    Q_OBJECT

public:
    explicit FirstSyncView(QWidget* parent = nullptr);

    // The ring turns over "Syncing your spaces".
    void showSyncing();
    // The sync failed: "Your spaces could not be loaded", why (`offline`: the service
    // could not be reached) and "Try Again".
    void showFailure(bool offline);
    bool isShowingFailure() const;

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    VQButton* retryButton() const { return retry_; }

signals:
    void retryRequested();

private:
    void fitMessage();

    VQProgressView* spinner_;
    QLabel* title_;
    QLabel* message_;
    VQButton* retry_;
};

}  // namespace plimo::app
