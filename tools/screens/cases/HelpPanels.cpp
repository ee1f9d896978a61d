// Screen cases of the help panels: the feedback form (empty, filled, sending and
// after a failed send), the support console with output, a notice with a heading,
// a list and a link, and the in-app banner of a screenshot when no desktop
// notification server is there.
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <memory>
#include <optional>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BannerHost.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQTextView.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenu.hpp"
#include "PlimoApp/UI/Feedback/FeedbackController.hpp"
#include "PlimoApp/UI/Feedback/WebViewModalController.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

const QString kHelpPanels = QStringLiteral("panels");

// A white card the size of `panel`, holding it, as the modal shows it; the clock
// runs `seconds` by hand after `build`.
template <typename Build>
std::unique_ptr<QWidget> helpPanelCard(QSize size, double seconds, Build build) {
    auto card = std::make_unique<QWidget>();
    card->resize(size);
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    card->setPalette(palette);
    card->setAttribute(Qt::WA_DontShowOnScreen);
    card->show();
    UIClock::install(std::make_unique<ManualClock>());
    build(card.get());
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(seconds, AnimationEngine::kFrameInterval);
    for (QObject* child : card->findChildren<QObject*>()) {
        AnimationEngine::shared().removeAll(child);
    }
    UIClock::install(nullptr);
    return card;
}

FeedbackController* helpFeedbackForm(QWidget* card, bool filled) {
    auto* form = new FeedbackController(QStringLiteral("Plimo support request"), QString(), card);
    if (filled) {
        form->subjectField()->setText(QStringLiteral("Sync is slow"));
        form->textView()->setPlainText(
            QStringLiteral("Since Monday a sync of the Brand kit takes minutes.\nThe log is attached."));
        form->toggleLogs();
    }
    form->show();
    return form;
}

const QSize kFeedbackCase(420, 340);

std::unique_ptr<QWidget> helpSending() {
    return helpPanelCard(kFeedbackCase, 0.6, [](QWidget* card) {
        helpFeedbackForm(card, true);
        (new LoadingOverlay(QStringLiteral("Sending Feedback"), QString()))->show(card, false, false);
    });
}

std::unique_ptr<QWidget> helpFailed() {
    return helpPanelCard(QSize(460, 180), 0.6, [](QWidget* card) {
        AlertController* alert = FeedbackController::reportAlert(
            Result<void>(SyncError(SyncError::Code::connectionFailed, "An error occured")));
        alert->setParent(card);
        alert->present(nullptr);  // lays the buttons out; shows nothing without a host
        alert->setGeometry(16, 16, 420, alert->sizeHint().height());
        alert->show();
    });
}

std::unique_ptr<QWidget> helpConsole() {
    return helpPanelCard(QSize(560, 400), 0.3, [](QWidget* card) {
        auto* console = new DebugMenu(nullptr, card);
        console->loadViewIfNeeded();
        console->writeLog(QStringLiteral("Running command validate.accounts with params {}"));
        console->writeLog(QStringLiteral("Accounts valid: 1"));
        console->writeLog(QStringLiteral("Command not found - nosuch.command"));
        console->inputField()->setText(QStringLiteral("validate.accounts; nosuch.command"));
        console->setGeometry(0, 0, card->width(), DebugMenu::kHeight);  // the card gives the width
        console->show();
    });
}

// The console as Help ▸ Support Console shows it over the smallest window: the
// modal's card, as wide as the window allows, holds its buttons whole.
std::unique_ptr<QWidget> helpConsoleInSmallWindow() {
    return helpPanelCard(QSize(860, 560), 3, [](QWidget* window) {
        auto* console = new DebugMenu(nullptr);
        console->loadViewIfNeeded();
        console->inputField()->setText(QStringLiteral("validate.accounts"));
        (new ModalController())->present(console, window);
    });
}

std::unique_ptr<QWidget> helpNotice() {
    return helpPanelCard(QSize(520, 420), 0.3, [](QWidget* card) {
        (new WebViewModalController(QStringLiteral("<h2>Plimo 2.4 is here</h2><p>What is new:</p>"
                                                   "<ul><li>Screenshots go straight to a kit</li>"
                                                   "<li>A support console</li></ul>"
                                                   "<p><a href=\"https://plimo.example/news\">Read the notes</a></p>"),
                                    card))
            ->show();
    });
}

// The page area of the banner case.
class HelpBannerPage : public QWidget, public BannerHost {
public:
    QWidget* bannerContainer() override { return this; }
    QRect bannerArea() override { return rect(); }
    NotificationController* shownBanner() override { return nullptr; }
    void setShownBanner(NotificationController*) override {}
};

std::unique_ptr<QWidget> helpScreenshotBanner() {
    return helpPanelCard(QSize(280, 120), 3, [](QWidget* card) {
        auto* page = new HelpBannerPage();
        page->setParent(card);
        page->setGeometry(card->rect());
        page->show();
        BannerHost::install(page);
        // A screenshot of a window: a title bar over a light page with a coloured block.
        QImage thumbnail(100, 100, QImage::Format_ARGB32_Premultiplied);
        thumbnail.fill(QColor(245, 245, 245));
        QPainter painter(&thumbnail);
        painter.fillRect(QRect(0, 0, 100, 18), QColor(60, 60, 60));
        painter.fillRect(QRect(12, 30, 76, 40), style::infoColor());
        painter.end();
        auto* banner = new NotificationController(QStringLiteral("Screenshot from 2026-12-15 09-41-07"),
                                                  QStringLiteral("Import your screenshot to Plimo"), thumbnail);
        banner->tintsImage = false;
        banner->setAutoDismissDelay(0);
        banner->show(true);
        BannerHost::uninstall();
    });
}

const ScreenCaseRegistrar kHelpPanelsCases({
    {kHelpPanels, QStringLiteral("feedback-empty"), kFeedbackCase,
     [] { return helpPanelCard(kFeedbackCase, 0, [](QWidget* card) { helpFeedbackForm(card, false); }); }},
    {kHelpPanels, QStringLiteral("feedback-filled"), kFeedbackCase,
     [] { return helpPanelCard(kFeedbackCase, 0.5, [](QWidget* card) { helpFeedbackForm(card, true); }); }},
    {kHelpPanels, QStringLiteral("feedback-sending"), kFeedbackCase, helpSending},
    {kHelpPanels, QStringLiteral("feedback-failed"), QSize(460, 180), helpFailed},
    {kHelpPanels, QStringLiteral("console-output"), QSize(560, 400), helpConsole},
    {kHelpPanels, QStringLiteral("console-small-window"), QSize(860, 560), helpConsoleInSmallWindow},
    {kHelpPanels, QStringLiteral("notice"), QSize(520, 420), helpNotice},
    {kHelpPanels, QStringLiteral("screenshot-banner"), QSize(280, 120), helpScreenshotBanner},
});

}  // namespace
}  // namespace plimo::app::screens
