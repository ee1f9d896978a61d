/*
 * Fills the dashboard's place during the first sync with a centred column: spinner, title, message
 * and a retry button. It has two states, syncing and failed, and showSyncing and showFailure each
 * set every part that differs, so they can be called in any order and repeatedly. The view does
 * not sync by itself; a click on the button only emits retryRequested.
 */
#include "PlimoApp/UI/Dashboard/FirstSyncView.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"

namespace plimo::app {

FirstSyncView::FirstSyncView(QWidget* parent)
    : QWidget(parent),
      spinner_(new VQProgressView(this)),
      title_(new QLabel(this)),
      message_(new QLabel(this)),
      retry_(new VQButton(this)) {
    setObjectName(QStringLiteral("firstSyncView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    spinner_->setFixedSize(32, 32);
    spinner_->setLineWidth(2);
    spinner_->setTrackColor(style::darkFillColor());
    spinner_->setIndeterminateTint(style::accentColor());
    spinner_->setHidesWhenStopped(true);
    QFont font = title_->font();
    font.setPixelSize(16);
    font.setBold(true);
    title_->setFont(font);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    // The fixed width applies at once, before any layout has run, so fitMessage can already
    // measure the text against 360 pixels in the constructor.
    message_->setFixedWidth(360);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(style::mediumTextColor().name()));
    retry_->setObjectName(QStringLiteral("firstSyncRetryButton"));
    retry_->setTitle(QStringLiteral("Try Again"));
    retry_->applyThemeStyle(ThemeStyle::primary);
    retry_->setFixedSize(100, 28);
    connect(retry_, &QAbstractButton::clicked, this, &FirstSyncView::retryRequested);

    auto* layout = new QVBoxLayout(this);
    // Equal stretches here and at the end keep the column centred vertically.
    layout->addStretch();
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(title_);
    layout->addSpacing(4);
    layout->addWidget(message_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(retry_, 0, Qt::AlignHCenter);
    layout->addStretch();
    showSyncing();
}

void FirstSyncView::showSyncing() {
    // Shown explicitly, because showFailure hides the spinner.
    spinner_->show();
    spinner_->startAnimating(false);
    title_->setText(QStringLiteral("Syncing your spaces"));
    message_->setText(QStringLiteral("Your spaces and kits appear as soon as the Plimo cloud has sent them."));
    retry_->hide();
    // Comes after setText, since the height is worked out from the current text; both states must
    // do this.
    fitMessage();
}

void FirstSyncView::showFailure(bool offline) {
    spinner_->stopAnimating(false);
    spinner_->hide();
    title_->setText(QStringLiteral("Your spaces could not be loaded"));
    message_->setText(offline ? QStringLiteral("Plimo could not reach the Plimo cloud. Check your connection "
                                               "and try again.")
                              : QStringLiteral("Something went wrong syncing with the Plimo cloud. Try again in a "
                                               "moment."));
    retry_->show();
    fitMessage();
}

void FirstSyncView::fitMessage() {
    // Centred in the column, the label gets its one-line hint: its height follows
    // the wrapped text.
    message_->setFixedHeight(message_->heightForWidth(message_->width()));
}

// The button is shown only in the failed state. isHidden tells of the button's own flag, so the
// answer holds even while the view itself is not on screen.
bool FirstSyncView::isShowingFailure() const { return !retry_->isHidden(); }

}  // namespace plimo::app
