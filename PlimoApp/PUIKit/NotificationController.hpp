// The small in-app banner for news that needs no answer: a dark card 250 wide at
// the bottom right of the installed BannerHost's page area, with a picture, a
// bold title, a message and a close button. It springs up from below the edge
// ("ShowNotification"), fades in over 0.3 s, and leaves after autoDismissDelay
// seconds (on the UI clock), when it is clicked or when its close button is.
// Showing a banner first dismisses the one shown.
//
// The handler hears which click ended the banner, once; an auto-dismissal or a
// newer banner calls nothing. A dismissed banner fades out over 0.25 s and then
// deletes itself. GUI thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>

#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;

namespace plimo::app {

class BannerHost;
class NotificationController;
class OverlayView;
class VQIconButton;
class VQImageView;

enum class BannerAction { contentClicked, cancelClicked };

class BannerControllerDelegate {
public:
    virtual ~BannerControllerDelegate() = default;
    virtual void bannerWillShow(NotificationController& banner) = 0;
    virtual void bannerWillDismiss(NotificationController& banner) = 0;
};

class NotificationController : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double bottom READ bottom WRITE setBottom)

public:
    using Handler = std::function<void(BannerAction)>;

    static constexpr int kWidth = 250;
    static constexpr int kMinimumHeight = 60;
    static constexpr double kRestingBottom = 12;
    static constexpr double kHiddenBottom = -50;

    // A handler of callers that only tell the close button (true) from a click on
    // the banner (false).
    static Handler handlerFromFlag(std::function<void(bool cancelClicked)> handler);

    NotificationController(const QString& title, const std::optional<QString>& message = {},
                           const std::optional<QImage>& image = {});
    ~NotificationController() override;

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }

    // Shows the banner in the installed host. Without one nothing shows, and a
    // banner that no parent owns deletes itself (later, from the event loop).
    void show(bool animated, Handler handler = {});
    // Fades the banner out and removes it; nothing when it is not shown.
    void dismiss();

    bool isShown() const { return isShown_; }
    double autoDismissDelay() const { return autoDismissDelay_; }
    void setAutoDismissDelay(double seconds) { autoDismissDelay_ = seconds; }
    int tag = 0;
    std::optional<QString> actionTitle;
    // Whether the picture shows in white, as an icon does (a photo keeps its colours).
    bool tintsImage = true;

    // The distance of the banner's bottom above the container's bottom.
    double bottom() const { return bottom_; }
    void setBottom(double bottom);

    OverlayView* view() const { return view_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* messageLabel() const { return messageLabel_; }
    VQIconButton* closeButton() const { return closeButton_; }
    VQImageView* imageView() const { return imageView_; }
    double opacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void layoutContent();
    void contentClicked(QMouseEvent& event);
    void cancelClicked();

    OverlayView* view_;
    VQImageView* imageView_;
    QLabel* titleLabel_;
    QLabel* messageLabel_;
    VQIconButton* closeButton_;
    QGraphicsOpacityEffect* fade_;
    bool hasImage_ = false;
    WeakDelegate<BannerControllerDelegate> delegate_;
    BannerHost* host_ = nullptr;  // the host shown in; used only while container_ lives
    QPointer<QWidget> container_;
    Handler handler_;
    double autoDismissDelay_ = 10;
    double bottom_ = kRestingBottom;
    bool isShown_ = false;
};

}  // namespace plimo::app
