#include "PlimoApp/UI/Feedback/WebViewModalController.hpp"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/Extensions/SyncedLinks.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

SelfContainedBrowser::SelfContainedBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant SelfContainedBrowser::loadResource(int, const QUrl&) {
    // Notices come from the network: they may reach no file and no address.
    return {};
}

bool WebViewModalController::isOpenableLink(const QUrl& url) { return app::isOpenableLink(url); }

WebViewModalController::WebViewModalController(const QString& htmlString, QWidget* parent)
    : ModalContentController(parent), browser_(new SelfContainedBrowser(this)), closeButton_(new VQButton(this)) {
    setObjectName(QStringLiteral("webViewModal"));
    setFixedSize(520, 420);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setHtml(htmlString);
    connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (isOpenableLink(url)) {
            Browser::open(toStdString(url.toString()));
        }
    });
    closeButton_->setTitle(QStringLiteral("Close"));
    closeButton_->applyThemeStyle(ThemeStyle::primary);
    closeButton_->setFixedSize(96, 26);
    connect(closeButton_, &QAbstractButton::clicked, this, [this] { buttonSelected(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(browser_, 1);
    layout->addLayout(buttons);
}

}  // namespace plimo::app
