// Screen cases of the dashboard's content pages: a content page over a grid with
// its large title, scrolled with the bar's title, with and without the inspector;
// the members page's empty state and its toolbar at the smallest window; the kit
// navigator's rows (a heading level table,
// a section being renamed, the insert header taking a name); the kit switcher
// without kits, and offering to create the kit whose name is typed.
#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorInsertHeader.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorSectionHeader.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"
#include "PlimoApp/UI/Dashboard/KitSwitcher.hpp"
#include "PlimoApp/UI/Dashboard/MembersController.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Grey squares with their row number, standing in for asset cells.
class SquareCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect box = option.rect.adjusted(8, 8, -8, -8);
        painter->fillRect(box, option.state.testFlag(QStyle::State_Selected) ? style::accentColor().lighter(170)
                                                                             : style::fillColor());
        painter->setPen(style::mediumTextColor());
        painter->drawText(box, Qt::AlignCenter, index.data().toString());
    }
};

// A content page of 60 squares titled "Icons".
class ScreenContentPage : public ContentPage {
public:
    ScreenContentPage() {
        for (int row = 0; row < 60; ++row) {
            model_.appendRow(new QStandardItem(QStringLiteral("Asset %1").arg(row + 1)));
        }
        grid()->setItemDelegate(new SquareCellDelegate(grid()));
        grid()->setModel(&model_);
        setTitle(QStringLiteral("Icons"));
    }
    std::optional<Selectable> object(const QModelIndex&) const override { return std::nullopt; }

private:
    QStandardItemModel model_;
};

std::unique_ptr<QWidget> contentPage(int scrolled, bool inspector) {
    auto page = std::make_unique<ScreenContentPage>();
    page->resize(900, 560);
    page->setInspectorHidden(!inspector, false);
    page->grid()->relayout();
    page->grid()->verticalScrollBar()->setValue(scrolled);
    page->updateTitleVisibility(false);
    return page;
}

std::unique_ptr<QWidget> membersEmpty() {
    auto page = std::make_unique<MembersController>(nullptr);
    page->resize(900, 500);
    page->setScope(nullptr);
    return page;
}

// The Users page of a space whose members the user may manage and invite, as large
// as the smallest window leaves it: the filter and both buttons fit the bar.
// The space "Studio" granting `permissions` in a library of its own, which lives as
// long as the program (the views read its objects).
std::shared_ptr<Scope> studioSpace(const std::string& permissions) {
    std::shared_ptr<Session> session = makeScreensSession();
    static std::vector<std::shared_ptr<Session>> kept;
    kept.push_back(session);
    std::shared_ptr<Scope> studio = makeScreensSpace(*session->mainMOC(), "1", "Studio");
    studio->setPermissions(permissions);
    return studio;
}

std::unique_ptr<QWidget> membersSmallestWindow() {
    std::shared_ptr<Scope> studio = studioSpace("view,change_user_role,invite_user");
    ObjectContext& context = *studio->managedObjectContext();
    int number = 0;
    for (const char* name : {"Ann Lee", "Bob Marsh", "Zoë Ann"}) {
        auto account = context.insertNewObject<Account>(std::string(Account::entityName));
        account->setId(std::to_string(++number));
        account->setName(name);
        auto member = context.insertNewObject<ScopeMember>(std::string(ScopeMember::entityName));
        member->setScope(studio);
        member->setAccount(account);
        member->setStatus("active");
    }
    context.save();
    auto page = std::make_unique<MembersController>(Session::current());
    page->resize(smallestWindowPageSize());
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->setScope(studio);
    QCoreApplication::processEvents();
    return page;
}

std::unique_ptr<QWidget> navigatorRows() {
    auto page = std::make_unique<VQView>();
    page->setBackgroundColor(style::lightFillColor());
    auto* rows = new QVBoxLayout(page.get());
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(0);
    auto* title = new PageNavigatorCell(page.get());
    title->configure(QStringLiteral("Brand kit"), -1);
    rows->addWidget(title);
    auto* logos = new KitNavigatorSectionHeader(page.get());
    logos->textField()->setText(QStringLiteral("Logos"));
    logos->setSelected(true);
    rows->addWidget(logos);
    for (int level = 0; level < 3; ++level) {
        auto* heading = new PageNavigatorCell(page.get());
        heading->configure(QStringLiteral("Heading of size %1").arg(level), level);
        rows->addWidget(heading);
    }
    auto* renaming = new KitNavigatorSectionHeader(page.get());
    renaming->textField()->setText(QStringLiteral("Colours and type"));
    renaming->textField()->setReadOnly(false);
    renaming->textField()->setStyleSheet(QStringLiteral("background: white; border: 1px solid #5586ff;"));
    rows->addWidget(renaming);
    auto* insert = new KitNavigatorInsertHeader(page.get());
    rows->addWidget(insert);
    auto* adding = new KitNavigatorInsertHeader(page.get());
    adding->textField()->setText(QStringLiteral("Untitled Section"));
    rows->addWidget(adding);
    rows->addStretch(1);
    return page;
}

std::unique_ptr<QWidget> switcherEmpty() {
    auto switcher = std::make_unique<KitSwitcher>();
    switcher->reloadContent(nullptr);
    switcher->resize(switcher->sizeHint());
    return switcher;
}

// The switcher of a space whose kits the user may create, typing "Logos", which no
// kit holds: the create button offers a kit of that name.
std::unique_ptr<QWidget> switcherCreatingTypedKit() {
    std::shared_ptr<Scope> studio = studioSpace("create_kit");
    ObjectContext& context = *studio->managedObjectContext();
    for (const char* name : {"Brand Basics", "Icons"}) {
        makeScreensKit(context, studio, name, name);
    }
    context.save();
    auto switcher = std::make_unique<KitSwitcher>();
    switcher->setCreateKitHandler([](const QString&) {});
    switcher->reloadContent(studio);
    switcher->insertText(QStringLiteral("Logos"));
    switcher->resize(switcher->sizeHint());
    return switcher;
}

const ScreenCaseRegistrar registrar({
    {QStringLiteral("Dashboard"), QStringLiteral("content-page-large-title"), QSize(900, 560),
     [] { return contentPage(0, false); }},
    {QStringLiteral("Dashboard"), QStringLiteral("content-page-scrolled-bar-title"), QSize(900, 560),
     [] { return contentPage(260, false); }},
    {QStringLiteral("Dashboard"), QStringLiteral("content-page-inspector-shown"), QSize(900, 560),
     [] { return contentPage(0, true); }},
    {QStringLiteral("Dashboard"), QStringLiteral("members-no-members-yet"), QSize(900, 500), membersEmpty},
    {QStringLiteral("Dashboard"), QStringLiteral("members-smallest-window"), smallestWindowPageSize(),
     membersSmallestWindow},
    {QStringLiteral("Dashboard"), QStringLiteral("kit-navigator-rows-rename-and-insert"), QSize(180, 260),
     navigatorRows},
    {QStringLiteral("Dashboard"), QStringLiteral("kit-switcher-no-kits"), QSize(280, 300), switcherEmpty},
    {QStringLiteral("Dashboard"), QStringLiteral("kit-switcher-create-typed-kit"), QSize(280, 360),
     switcherCreatingTypedKit},
});

}  // namespace
}  // namespace plimo::app::screens
