/*
 * Shows an HTML notice in a text browser that cannot navigate or load anything by itself. A click
 * on a link only raises a signal, and linkClicked decides whether the address goes to the system
 * browser or just into the log. The close button, a click on the background and an opened link all
 * end in the same buttonSelected call.
 */
#include "PlimoApp/UI/Feedback/WebViewModalController.hpp"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/Extensions/SyncedLinks.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"

namespace plimo::app {

SelfContainedBrowser::SelfContainedBrowser(QWidget* parent) : QTextBrowser(parent) {
    // With link opening off, the browser reports a click through anchorClicked and keeps its page.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QVariant SelfContainedBrowser::loadResource(int, const QUrl&) {
    // Notices come from the network: they may reach no file and no address.
    return {};
}

void SelfContainedBrowser::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

// The namespace must be spelled out: the member hides the free function of the same name, and an
// unqualified call would call itself without end.
bool WebViewModalController::isOpenableLink(const QUrl& url) { return app::isOpenableLink(url); }

WebViewModalController::WebViewModalController(const QString& htmlString, QWidget* parent)
    : ModalContentController(parent), browser_(new SelfContainedBrowser(this)), closeButton_(new VQIconButton(this)) {
    setObjectName(QStringLiteral("webViewModal"));
    setFixedSize(520, 420);
    browser_->setObjectName(QStringLiteral("noticeView"));
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setHtml(htmlString);
    // Every link, those asking for a new window too, arrives here as a click.
    connect(browser_, &QTextBrowser::anchorClicked, this, &WebViewModalController::linkClicked);
    closeButton_->setObjectName(QStringLiteral("noticeCloseButton"));
    closeButton_->setFixedSize(20, 20);
    closeButton_->setIconSize(QSizeF(12, 12));
    closeButton_->setTintColor(QColor(255, 97, 97));
    closeButton_->setHighlightTintColor(QColor(207, 74, 74));
    closeButton_->setIcon(VQIconType::close, false);
    connect(closeButton_, &QAbstractButton::clicked, this, &WebViewModalController::cancelSelected);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 16);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(browser_, 1);
}

void WebViewModalController::linkClicked(const QUrl& url) {
    if (!isOpenableLink(url)) {
        // Only the scheme is logged, not the address.
        log::info("A notice link of scheme \"" + toStdString(url.scheme()) + "\" was not opened");
        return;
    }
    // The panel closes before the browser is asked to open the link. The address is passed fully
    // percent-encoded, so a space in it travels as %20.
    buttonSelected();
    (void)Browser::open(toStdString(url.toString(QUrl::FullyEncoded)));
}

void WebViewModalController::cancelSelected() { buttonSelected(); }

void WebViewModalController::modalBackgroundClicked(QMouseEvent&) { buttonSelected(); }

}  // namespace plimo::app
