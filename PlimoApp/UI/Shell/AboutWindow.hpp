// The about window: a decorated, fixed-size window on white 0.98 with the logo,
// "Version " followed by the version and the build number (nothing between them),
// the maker's credit line that opens the maker's web site, and the
// acknowledgements. The application delegate keeps at most one; closing it (its
// close button or the window's own) tells the delegate through `closed`, which
// drops it. GUI thread only.
#pragma once

#include <QDialog>
#include <functional>

#include "PlimoCore/Config/Config.hpp"

class QLabel;
class QTextBrowser;

namespace plimo::app {

class AttributedButton;
class VQImageView;

class AboutWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 420;

    explicit AboutWindow(QWidget* parent = nullptr);

    // "Version 2.1 (build 345)", as the label (and the Preferences) read it.
    static QString versionText(const Config::Host& host);

    QLabel* versionLabel() const { return versionLabel_; }
    AttributedButton* madeByButton() const { return madeByButton_; }
    QTextBrowser* textView() const { return textView_; }

    // Runs after the window closed, by whatever means (QDialog routes them all
    // through done()).
    std::function<void()> closed;

protected:
    void done(int result) override;

private:
    VQImageView* imageView_;
    QLabel* versionLabel_;
    AttributedButton* madeByButton_;
    QTextBrowser* textView_;
};

}  // namespace plimo::app
