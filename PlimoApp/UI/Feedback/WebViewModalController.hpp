// Shows the service's notices (an HTML text) in a modal. The text is rendered as
// it is, with nothing fetched: no images, style sheets or files load, and no script
// runs. Links open in the browser, for http, https and mailto addresses only.
// GUI thread only.
#pragma once

#include <QString>
#include <QTextBrowser>

#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

namespace plimo::app {

class VQButton;

// A text browser that loads no resource of any kind.
class SelfContainedBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit SelfContainedBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

class WebViewModalController : public ModalContentController {
    Q_OBJECT

public:
    explicit WebViewModalController(const QString& htmlString, QWidget* parent = nullptr);

    QTextBrowser* textView() const { return browser_; }
    VQButton* closeButton() const { return closeButton_; }

    // Whether a link to `url` may be opened.
    static bool isOpenableLink(const QUrl& url);

private:
    SelfContainedBrowser* browser_;
    VQButton* closeButton_;
};

}  // namespace plimo::app
