// A short notice that slides and fades in near the bottom edge of a view, stays
// for a given time and then slides and fades out. Centred, its bottom
// min(40, max(12, view height − 24)) above the view's bottom, re-placed whenever
// the view is resized. Slide and fade last 0.25 s, eased out; the automatic hide
// runs on the UI clock.
//
// A toast leaves its view when its slide-out ends: it stops following the view's
// size and, once no automatic hide of an earlier showing is still due, deletes
// itself (the view owned it), so callers make a new toast for every notice. A
// toast shown again while it slides out stays: the pending removal belongs to the
// earlier showing and is dropped. A caller that keeps a toast holds it in a
// QPointer.
//
// The toast's widget holds the box and room around it for the box's shadow, which
// it paints itself: one fade then covers box and shadow alike (a widget takes one
// graphics effect, and effects nested in one another draw out of place). It takes
// no clicks. GUI thread only.
#pragma once

#include <QFlags>
#include <QPointer>

#include "PlimoApp/PUIKit/ModalsAndMenus/FloatingCard.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QGraphicsOpacityEffect;
class QLabel;

namespace plimo::app {

class Toast;

class ToastDelegate {
public:
    virtual ~ToastDelegate() = default;
    // Once the toast joined the view, before it shows.
    virtual void toastWillShow(Toast& toast) = 0;
    // At every hide(), also when the toast is not displayed.
    virtual void toastWillHide(Toast& toast) = 0;
};

class Toast : public VQView {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset WRITE setOffset)

public:
    enum class Option { bold = 1, error = 2 };
    Q_DECLARE_FLAGS(Options, Option)

    static constexpr double kAnimationDuration = 0.25;
    static constexpr double kSlideDistance = 10;

    explicit Toast(const QString& message, Options options = {});
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }

    void show(QWidget* in, double duration);
    void hide();

    bool isDisplayed() const { return isDisplayed_; }
    int tag = 0;

    // The distance of the toast's bottom above the view's bottom for a view `height` high.
    static double bottomOffset(double viewHeight);
    // The slide: 0 at rest, −10 lowered by 10.
    double offset() const { return offset_; }
    void setOffset(double offset);
    double opacity() const;
    QLabel* titleLabel() const { return titleLabel_; }
    // The box itself, without the room for its shadow, in the parent's coordinates.
    QRect cardGeometry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    // The slide-out ended: away from the view, and gone when nothing is due.
    void leaveView();
    void deleteWhenDone();

    CardShadow shadow_;
    QMargins shadowRoom_;
    VQView* body_;
    QLabel* titleLabel_;
    QGraphicsOpacityEffect* fade_;
    WeakDelegate<ToastDelegate> delegate_;
    QPointer<QWidget> view_;
    double offset_ = 0;
    bool isDisplayed_ = false;
    unsigned generation_ = 0;  // counts showings, so a stale slide-out removes nothing
    int pendingHides_ = 0;     // automatic hides scheduled and not yet run
    bool leftView_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Toast::Options)

}  // namespace plimo::app
