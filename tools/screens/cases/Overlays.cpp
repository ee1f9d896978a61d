// Screen cases of what floats over a screen: toasts, loading bars, menu cards,
// the modal card on its veil, the loading overlay, alerts in a modal and in their
// own window, notification banners, progress rings, step indicators and toolbars.
// Animations run on a manual clock to their end before the picture is taken.
#include <QLabel>
#include <QPainter>

#include "PlimoApp/NoTitleWindow.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/BannerItem.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/TitleDetailToolbarItem.hpp"
#include "PlimoApp/PUIKit/BannerHost.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"
#include "PlimoApp/PUIKit/VQStepIndicator.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Runs what `build` starts on a manual clock for `seconds`, then stops whatever
// still runs (the spinners) where it stands and gives the program's clock back.
template <typename Build>
void settled(double seconds, Build build, std::vector<QObject*> stopped = {}) {
    // The clock is swapped first so that animations started by `build` take their time from it.
    // Calls must not be nested, because the inner one would end by putting the program's clock
    // back under the outer one.
    UIClock::install(std::make_unique<ManualClock>());
    build();
    // Time moves in frame-sized steps rather than one leap, so animations pass through their
    // frames and one started by the end of another still gets its turn.
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(seconds, AnimationEngine::kFrameInterval);
    // A spinner has no end to reach, so its animations are removed by hand. The objects must exist
    // before the call, since the list is filled before `build` runs, but their children are looked
    // up afterwards, at any depth, and so include those that `build` created.
    for (QObject* object : stopped) {
        for (QObject* child : object->findChildren<QObject*>()) {
            AnimationEngine::shared().removeAll(child);
        }
        AnimationEngine::shared().removeAll(object);
    }
    UIClock::install(nullptr);
}

// A shown window of `size` that overlays can be placed in.
std::unique_ptr<QWidget> shownRoot(QSize size, const QColor& fill = style::lightFillColor()) {
    auto root = std::make_unique<QWidget>();
    root->resize(size);
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, fill);
    root->setPalette(palette);
    // Must come before show(), which would otherwise open a window on the screen. The root has to
    // be visible because children count as visible only inside a visible parent.
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->show();
    return root;
}

// The parent owns the label, so callers may ignore the result. The explicit show() is needed
// because a child added to a parent that is already visible stays hidden until it is shown itself.
QLabel* overlayCaption(const QString& text, QWidget* parent, int x, int y, int width = 160) {
    auto* label = new QLabel(text, parent);
    label->setFont(style::defaultFont());
    QPalette palette = label->palette();
    // WindowText is the palette role in which a QLabel draws its text.
    palette.setColor(QPalette::WindowText, style::mediumTextColor());
    label->setPalette(palette);
    label->setGeometry(x, y, width, 20);
    label->show();
    return label;
}

// Rows of text, so a veil or sheet has something to cover.
void fillWithText(QWidget* parent, int rows) {
    // Rows start at 60 and lie 28 apart, each 20 high. Ten rows end at 60 + 9 * 28 + 20 = 332,
    // inside the 360 of the alert case, and eight end at 276, inside the 320 of the loading case.
    for (int i = 0; i < rows; ++i) {
        overlayCaption(QStringLiteral("Logos, Colours, Icons and Type of the kit, row %1").arg(i + 1), parent, 24,
                       60 + i * 28, 520);
    }
}

// Gives each toast a host of its own, a third of the root wide, so the three stand side by side at
// 0, 160 and 320 instead of sharing one place.
std::unique_ptr<QWidget> toasts() {
    auto root = shownRoot({480, 150});
    const std::pair<const char*, Toast::Options> kinds[] = {
        {"Preview unavailable", {}}, {"Copied 'Logo'", Toast::Option::bold}, {"Sync failed", Toast::Option::error}};
    settled(0.5, [&] {
        int x = 0;
        for (const auto& [text, options] : kinds) {
            auto* host = new QWidget(root.get());
            host->setGeometry(x, 0, 160, 150);
            host->show();
            (new Toast(QString::fromUtf8(text), options))->show(host, 30);
            x += 160;
        }
    });
    return root;
}

// Shows two bars in one picture: one still at work and one that has been told it is finished.
std::unique_ptr<QWidget> loadingBars() {
    auto root = shownRoot({360, 110}, Qt::white);
    auto* running = new LoadingBar(root.get());
    auto* stopped = new LoadingBar(root.get());
    running->setGeometry(0, 10, 360, 0);
    stopped->setGeometry(0, 60, 360, 0);
    running->show();
    stopped->show();
    settled(0.6,
            [&] {
                running->start(QStringLiteral("Updating"));
                stopped->start(QStringLiteral("Updating"));
                // Stopping follows straight after starting, with no clock time in between, so the
                // change to the finished text plays within the 0.6 seconds that follow.
                stopped->stop(true, QStringLiteral("Up to date"), VQIconType::checkmark, 30);
            },
            {running, stopped});
    return root;
}

// Builds the content of a menu card with a fixed size, so the card has a definite size to place.
// Three rows give a height of 16 + 3 * 28 = 100, with the last label running from 64 to 88. The
// list has no parent yet; the caller passes it to the menu controller.
QWidget* menuList(const QStringList& rows) {
    auto* list = new QWidget();
    for (int i = 0; i < rows.size(); ++i) {
        auto* label = new QLabel(rows[i], list);
        label->setFont(style::defaultFont());
        label->setGeometry(12, 8 + i * 28, 150, 24);
        label->show();
    }
    list->setFixedSize(170, 16 + 28 * static_cast<int>(rows.size()));
    return list;
}

// Opens the same list from three buttons with different options, where empty options stand for
// below and left. The buttons sit at 24, 234 and 444, and the last ends at 594 of 640.
std::unique_ptr<QWidget> menuPlacements() {
    auto root = shownRoot({640, 320});
    using O = MenuController::Option;
    const std::pair<const char*, MenuController::Options> placements[] = {
        {"below, left", {}}, {"align top, left", O::alignTop | O::alignLeft}, {"below, right", O::alignRight}};
    settled(0.4, [&] {
        int x = 24;
        for (const auto& [name, options] : placements) {
            auto* source = new VQButton(root.get());
            source->apply(PMButtonStyle::secondary);
            source->setTitle(QString::fromUtf8(name));
            source->setGeometry(x, 40, 150, 26);
            // The button is placed and shown before the menu is presented, because it is the
            // source that the menu is placed against.
            source->show();
            (new MenuController(
                 menuList({QStringLiteral("Brand Basics"), QStringLiteral("Icons"), QStringLiteral("Create Kit")})))
                ->present(source, root.get(), options);
            x += 210;
        }
    });
    return root;
}

// Makes an alert with the last `buttons` of the three actions, so the primary one is there for any
// count from 1 up. The result has no parent: the caller has to present it, give it one or move it
// into a window.
AlertController* sampleAlert(int buttons, bool option, bool picture) {
    auto* alert = new AlertController(
        QStringLiteral("Replacing asset"),
        StyledText("This asset was found in this kit. Do you want to replace it with the one you’re adding?"),
        option ? std::optional<QString>(QStringLiteral("Apply to all")) : std::nullopt);
    const std::pair<const char*, AlertAction::Style> actions[] = {
        {"Skip", AlertAction::Style::cancel},
        {"Add as Duplicate", AlertAction::Style::defaultStyle},
        {"Replace", AlertAction::Style::primary}};
    // Counting starts at 3 - buttons: 1 gives "Replace" alone, 2 adds "Add as Duplicate" before it
    // and 3 starts with "Skip". A count above 3 would make the index negative.
    for (int i = 3 - buttons; i < 3; ++i) {
        alert->addAction(QString::fromUtf8(actions[i].first), actions[i].second);
    }
    if (picture) {
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size holds undefined pixels, so it has to be filled before use.
        image.fill(style::infoColor());
        alert->setImage(image);
    }
    return alert;
}

std::unique_ptr<QWidget> modalAlert() {
    auto root = shownRoot({640, 360}, Qt::white);
    // The text is added first because later siblings are stacked on top, which leaves it beneath
    // the veil.
    fillWithText(root.get(), 10);
    // The alert is created and presented inside the build step, so its animations belong to the
    // manual clock from the start.
    settled(3, [&] { sampleAlert(2, true, false)->present(root.get()); });
    return root;
}

// Places bare alerts in a row, without a veil, to compare one, two and three buttons. Each is 420
// wide and the step is 436, which leaves gaps of 16; the third spans 888 to 1308 of 1320.
std::unique_ptr<QWidget> alertPanels() {
    auto root = shownRoot({1320, 210}, style::fillColor());
    const struct {
        int buttons;
        bool option;
        bool picture;
    } kinds[] = {{1, false, false}, {2, true, false}, {3, false, true}};
    int x = 16;
    for (const auto& kind : kinds) {
        AlertController* alert = sampleAlert(kind.buttons, kind.option, kind.picture);
        // Changing the parent hides a widget in Qt, hence the show() once the alert has been
        // placed.
        alert->setParent(root.get());
        alert->panel()->setBackgroundColor(Qt::white);
        alert->panel()->setCornerRadius(2);
        alert->present(nullptr);  // lays the buttons out; shows nothing without a host
        // The height is asked for after present(), when the buttons have been laid out and can
        // count towards the hint.
        alert->setGeometry(x, 16, 420, alert->sizeHint().height());
        alert->show();
        x += 436;
    }
    return root;
}

// No root is made here: the window that the alert builds for itself is the picture, and the caller
// owns it.
std::unique_ptr<QWidget> ownWindowAlert() {
    AlertController* alert = sampleAlert(2, false, false);
    std::unique_ptr<NoTitleWindow> window = alert->makeOwnWindow();
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    return window;
}

std::unique_ptr<QWidget> loadingOverlay() {
    auto root = shownRoot({480, 320}, Qt::white);
    fillWithText(root.get(), 8);
    // Created before settled() is called, because the list of objects to stop takes the pointer
    // before the build step runs. It gets its place in the root only in show().
    auto* overlay = new LoadingOverlay(QStringLiteral("Saving"), QStringLiteral("Updating the kit's settings"));
    settled(0.6, [&] { overlay->show(root.get(), false, true); }, {overlay});
    return root;
}

// The page area of the banner cases.
class ScreenBannerPage : public QWidget, public BannerHost {
public:
    QWidget* bannerContainer() override { return this; }
    QRect bannerArea() override { return rect(); }
    // Always reports that no banner is up, and the setter below forgets what it is told, so a new
    // banner finds no earlier one through its page.
    NotificationController* shownBanner() override { return nullptr; }
    void setShownBanner(NotificationController*) override {}
};

// Gives each banner a page of its own, 280 wide, so three fill the 840 of the root. They cover a
// picture with a short message, a title alone and a message long enough to need wrapping.
std::unique_ptr<QWidget> banners() {
    auto root = shownRoot({840, 160}, Qt::white);
    const struct {
        const char* title;
        const char* message;
        bool picture;
    } kinds[] = {
        {"Sketch plugin updated", "Click here to open Sketch", true},
        {"Kit cover updated", nullptr, false},
        {"Oops", "You can't paste here. Open a Kit to add assets, or pick another section of this kit.", true}};
    settled(3, [&] {
        int x = 0;
        for (const auto& kind : kinds) {
            auto* page = new ScreenBannerPage();
            page->setParent(root.get());
            page->setGeometry(x, 0, 280, 160);
            page->show();
            // show() is not told where to appear, so the page has to be installed as the host
            // first. Each round replaces the page of the round before.
            BannerHost::install(page);
            const std::optional<QImage> image =
                kind.picture ? std::optional<QImage>(iconImage(QStringLiteral("search"), QSize(30, 30), 2))
                             : std::nullopt;
            auto* banner = new NotificationController(
                QString::fromUtf8(kind.title),
                kind.message ? std::optional<QString>(QString::fromUtf8(kind.message)) : std::nullopt, image);
            banner->setAutoDismissDelay(0);
            banner->show(true);
            x += 280;
        }
        // The pages die with the root, so the installed pointer is cleared here rather than left
        // to dangle once the picture is taken.
        BannerHost::uninstall();
    });
    return root;
}

// Names and views go by the same index, so a new ring needs a caption, a place in the loop and a
// line in the build step. Ring 3 starts at 324 and its caption ends at 406 of 420.
std::unique_ptr<QWidget> rings() {
    auto root = shownRoot({420, 110}, Qt::white);
    const char* names[] = {"quarter", "70 %", "spinning", "stopped"};
    std::vector<VQProgressView*> views;
    for (int i = 0; i < 4; ++i) {
        auto* view = new VQProgressView(root.get());
        view->setGeometry(24 + i * 100, 16, 40, 40);
        view->setTrackColor(style::fillColor());
        view->setProgressTint(style::accentColor());
        view->setIndeterminateTint(style::infoColor());
        view->show();
        views.push_back(view);
        overlayCaption(QString::fromUtf8(names[i]), root.get(), 16 + i * 100, 70, 90);
    }
    settled(0.3,
            [&] {
                views[0]->setProgress(0.25);
                views[1]->setProgress(0.7);
                views[2]->startAnimating(false);
                // Set before stopping, as a view that hides when stopped would be missing from the
                // picture.
                views[3]->setHidesWhenStopped(false);
                views[3]->startAnimating(false);
                views[3]->stopAnimating(false);
            },
            {views[2], views[3]});
    return root;
}

// Stacks four variants 30 apart: plain, with connectors and a larger current dot, with a dot
// stroke, and a single step. The last row starts at 98 and ends at 122 of 130.
std::unique_ptr<QWidget> stepIndicators() {
    auto root = shownRoot({300, 130}, Qt::white);
    const struct {
        int steps;
        int current;
        bool connectors;
        double scale;
        double stroke;
    } kinds[] = {{4, 1, false, 0, 0}, {5, 2, true, 1.5, 0}, {4, 1, false, 0, 1}, {1, 0, false, 0, 0}};
    int y = 8;
    for (const auto& kind : kinds) {
        auto* indicator = new VQStepIndicator(root.get());
        indicator->setGeometry(100, y, 160, 24);
        indicator->setShowConnectors(kind.connectors);
        indicator->setCurrentDotScale(kind.scale);
        indicator->setDotStroke(kind.stroke);
        // The count goes in before the current step, which is an index from 0 into it: the
        // one-step row has 0 as its current step.
        indicator->setNumberOfSteps(kind.steps);
        indicator->setCurrentStep(kind.current);
        indicator->show();
        overlayCaption(QStringLiteral("%1 steps").arg(kind.steps), root.get(), 16, y + 2, 80);
        y += 30;
    }
    return root;
}

// Builds new items on each call, so the two toolbars never share one. The flexible space parts the
// first two items from the last two, and the banner's click handler does nothing.
std::vector<std::shared_ptr<Toolbar::Item>> toolbarItems() {
    return {Toolbar::makeButtonItem(QStringLiteral("Share")),
            std::make_shared<TitleDetailToolbarItem>(QStringLiteral("Type"), QStringLiteral("PNG")),
            Toolbar::makeFlexibleSpace(), std::make_shared<SearchItem>(),
            std::make_shared<BannerItem>(iconImage(QStringLiteral("search"), QSize(16, 16), 2),
                                         QStringLiteral("Unable to sync"), style::errorColor(),
                                         style::accentHoverColor(), [](Toolbar::Item&) {})};
}

// Shows the same kinds of items laid out across and down. The first bar takes the top 44 and the
// second starts at 52, where its height of 208 reaches the bottom at 260.
std::unique_ptr<QWidget> toolbars() {
    auto root = shownRoot({720, 260}, Qt::white);
    auto* across = new Toolbar(root.get());
    across->setBackgroundColor(style::lightFillColor());
    across->items = toolbarItems();
    across->endPadding = Toolbar::Padding::equal(12);
    across->reloadItems();
    across->setGeometry(0, 0, 720, 44);
    across->show();
    auto* down = new Toolbar(root.get());
    down->setBackgroundColor(style::lightFillColor());
    // Orientation, items and padding are plain fields, so assigning them is followed by
    // reloadItems(), which builds the bar from the values it finds.
    down->orientation = Toolbar::Orientation::vertical;
    down->items = toolbarItems();
    down->endPadding = Toolbar::Padding::equal(8);
    down->reloadItems();
    down->setGeometry(0, 52, 200, 208);
    down->show();
    return root;
}

// The sizes repeat those given to shownRoot in each builder, so change both together. The alert in
// its own window is the exception, as its builder sets no size.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("Overlays"), QStringLiteral("toasts-plain-bold-error"), QSize(480, 150), toasts},
    {QStringLiteral("Overlays"), QStringLiteral("loading-bar-running-stopped"), QSize(360, 110), loadingBars},
    {QStringLiteral("Overlays"), QStringLiteral("menu-cards-three-placements"), QSize(640, 320), menuPlacements},
    {QStringLiteral("Overlays"), QStringLiteral("modal-alert-on-veil"), QSize(640, 360), modalAlert},
    {QStringLiteral("Overlays"), QStringLiteral("alerts-one-to-three-buttons-option-picture"), QSize(1320, 210),
     alertPanels},
    {QStringLiteral("Overlays"), QStringLiteral("alert-own-window"), QSize(420, 140), ownWindowAlert},
    {QStringLiteral("Overlays"), QStringLiteral("loading-overlay"), QSize(480, 320), loadingOverlay},
    {QStringLiteral("Overlays"), QStringLiteral("banners-picture-none-long"), QSize(840, 160), banners},
    {QStringLiteral("Overlays"), QStringLiteral("rings-determinate-spinning-stopped"), QSize(420, 110), rings},
    {QStringLiteral("Overlays"), QStringLiteral("step-indicators"), QSize(300, 130), stepIndicators},
    {QStringLiteral("Overlays"), QStringLiteral("toolbars-across-and-down"), QSize(720, 260), toolbars},
});

}  // namespace
}  // namespace plimo::app::screens
