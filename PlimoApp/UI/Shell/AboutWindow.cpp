/*
 * Builds the about window and reports its closing. The constructor makes the child widgets,
 * colours the window and stacks them in one column; versionText() is static and can be used
 * without a window. Closing ends in done(), which runs `closed` so that the owner can let go of
 * the window.
 */
#include "PlimoApp/UI/Shell/AboutWindow.hpp"

#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AttributedButton.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/Shell/MadeByButton.hpp"

namespace plimo::app {
namespace {

constexpr int kAboutLogoSide = 96;

// The acknowledgements: the libraries the program stands on.
constexpr const char* kAcknowledgements =
    "<p style='color:#999999; font-size:11px;'><b>Acknowledgements</b></p>"
    "<p style='color:#999999; font-size:11px;'>Plimo is built with Qt, SQLite, libcurl, OpenSSL, libvips, librsvg, "
    "cairo, FreeType, fontconfig, ICU, PCRE2, cmark, pugixml, nlohmann-json, cpp-httplib, minizip, zlib, libsecret, "
    "sdbus-c++, GLib and libuuid. Thank you to their authors.</p>";

}  // namespace

QString AboutWindow::versionText(const Config::Host& host) {
    return QStringLiteral("Version ") + toQString(host.versionText());
}

AboutWindow::AboutWindow(QWidget* parent)
    : QDialog(parent),
      imageView_(new VQImageView(this)),
      versionLabel_(new QLabel(this)),
      madeByButton_(makeMadeByButton(this)),
      textView_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowTitle(QStringLiteral("About Plimo"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    // The background is filled with the palette's Window role, so the colour is set there.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, style::lightFillColor());
    setPalette(palette);

    imageView_->setFixedSize(kAboutLogoSide, kAboutLogoSide);
    imageView_->setIcon(QStringLiteral("logo"), QSize(kAboutLogoSide, kAboutLogoSide));
    // Without an installed configuration the window still opens, with an empty version label.
    const std::shared_ptr<const Config> config = Config::currentIfInstalled();
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    versionLabel_->setText(config ? versionText(config->host()) : QString());
    versionLabel_->setAlignment(Qt::AlignHCenter);
    versionLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(style::mediumTextColor().name()));
    auto* name = new QLabel(QStringLiteral("Plimo"), this);
    QFont font = name->font();
    font.setPixelSize(20);
    font.setBold(true);
    name->setFont(font);
    name->setAlignment(Qt::AlignHCenter);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    textView_->setFrameShape(QFrame::NoFrame);
    // A clicked link would otherwise make the browser load its target in place of the text.
    textView_->setOpenLinks(false);
    textView_->setHtml(QString::fromLatin1(kAcknowledgements));
    textView_->setStyleSheet(QStringLiteral("background: transparent;"));
    // The viewport is a widget of its own, so its fill is turned off too, or it would cover the
    // window's colour.
    textView_->viewport()->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 16);
    layout->setSpacing(8);
    layout->addWidget(imageView_, 0, Qt::AlignHCenter);
    layout->addWidget(name);
    layout->addWidget(versionLabel_);
    // The only stretch factor in the column: the text takes the height the others leave and
    // scrolls when it needs more.
    layout->addWidget(textView_, 1);
    layout->addWidget(madeByButton_, 0, Qt::AlignHCenter);
}

void AboutWindow::done(int result) {
    // The dialog is hidden and its result set before `closed` runs, because the callback may give
    // the window up.
    QDialog::done(result);
    if (closed) {
        closed();
    }
}

}  // namespace plimo::app
