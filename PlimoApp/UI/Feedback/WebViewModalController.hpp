// Shows the service's notices (an HTML text) in a modal with a close button. The
// text is rendered as it is, with nothing fetched: no images, style sheets or files
// load, no script runs and no context menu opens. A clicked link to an http, https
// or mailto address closes the panel and opens in the browser; any other link is
// logged and ignored, and nothing is ever followed inside the panel. The close
// button and a click beside the panel close it. GUI thread only.
#pragma once

#include <QString>
#include <QTextBrowser>

#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

namespace plimo::app {

class VQIconButton;

// A text browser that loads no resource of any kind and offers no context menu.
class SelfContainedBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit SelfContainedBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class WebViewModalController : public ModalContentController {
    Q_OBJECT

public:
    explicit WebViewModalController(const QString& htmlString, QWidget* parent = nullptr);

    QTextBrowser* textView() const { return browser_; }
    VQIconButton* closeButton() const { return closeButton_; }

    // Whether a link to `url` may be opened.
    static bool isOpenableLink(const QUrl& url);

    // A link of the notice was clicked.
    void linkClicked(const QUrl& url);
    void cancelSelected();
    void modalBackgroundClicked(QMouseEvent& event) override;

private:
    SelfContainedBrowser* browser_;
    VQIconButton* closeButton_;
};

}  // namespace plimo::app
