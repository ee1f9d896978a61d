/*
 * Runs a stack of pages that leads from scopes to kits to sections, with one header and one search
 * field shared by all pages. Choosing a row calls back into the controller, which asks its
 * delegate and pushes the next page; a chosen section goes to the delegate and ends the path. Each
 * page's search text is kept in its description, so the shared field can be refilled when the
 * current page changes. The back button follows the page cursor.
 */
#include "PlimoApp/UI/Panels/PickerController.hpp"

#include <QListView>

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

namespace plimo::app {

PickerController::PickerController(std::optional<CatalogContainer> selected, QWidget* parent)
    : Controller(parent), selected_(std::move(selected)) {
    setObjectName(QStringLiteral("pickerController"));
    setFixedSize(kWidth, kHeight);
    pageController_ = new PageController(this);
    pageController_->setObjectName(QStringLiteral("pickerPages"));
    headerBar_ = new VQView(this);
    headerBar_->setObjectName(QStringLiteral("pickerHeader"));
    backButton_ = new VQIconButton(headerBar_);
    backButton_->setObjectName(QStringLiteral("pickerBackButton"));
    searchRow_ = new VQView(this);
    searchRow_->setObjectName(QStringLiteral("pickerSearchRow"));
    searchRow_->setBackgroundColor(Qt::white);
    searchField_ = new InputField(style::defaultFont(), 24, searchRow_);
    searchField_->setObjectName(QStringLiteral("pickerSearchField"));
    searchField_->setDelegate(this);
}

// The field is a child widget and is destroyed by the base class after this part of the controller
// has gone, so it must not keep a pointer to it.
PickerController::~PickerController() { searchField_->setDelegate(nullptr); }

void PickerController::viewDidLoad() {
    Controller::viewDidLoad();
    backButton_->setIconSize(QSizeF(12, 12));
    backButton_->setTintColor(style::accentColor());
    backButton_->setHighlightTintColor(style::accentHoverColor());
    connect(backButton_, &QAbstractButton::clicked, this, [this] { backButtonSelected(); });

    // Data source and delegate are set before the first push, so that the pages come from
    // pageFor() and the change of page reaches this controller.
    pageController_->setDataSource(this);
    pageController_->setDelegate(this);
    pageController_->setElastic(false);
    // Puts the pages at the bottom of the stacking order, since they fill the whole picker and
    // would otherwise cover the header and search row.
    pageController_->lower();
    pageController_->push(PickerDescription::make(PickerDescription::kScopeReuse, std::nullopt));
    std::shared_ptr<Scope> scope;
    // The picker opens where the current choice lies. For a selected kit, the scope list is pushed
    // first and its scope's kit list on top, so the back button leads to all scopes. With no
    // selection the scope list stands alone.
    if (selected_) {
        if (const std::shared_ptr<ScopeKit> kit = selected_->kit()) {
            scope = kit->scope();
        } else {
            scope = selected_->scope();
        }
    }
    if (scope) {
        pageController_->push(PickerDescription::make(PickerDescription::kKitReuse, CatalogContainer{scope}));
    }
    updateBackButton(false);
}

void PickerController::resizeEvent(QResizeEvent* event) {
    Controller::resizeEvent(event);
    pageController_->setGeometry(rect());
    headerBar_->setGeometry(0, 0, width(), PickerPage::kHeaderHeight);
    backButton_->setGeometry(0, 0, PickerPage::kHeaderHeight, PickerPage::kHeaderHeight);
    searchRow_->setGeometry(0, PickerPage::kHeaderHeight, width(), PickerPage::kSearchRowHeight);
    searchField_->setGeometry(8, 3, width() - 16, 24);
}

PickerPage* PickerController::currentPage() const { return qobject_cast<PickerPage*>(pageController_->currentPage()); }

// Reuses a page with a matching identifier where there is one; otherwise the factory builds a page
// of the kind that the identifier names. The selection is set in both cases, as a new page doesn't
// have it yet.
Page* PickerController::pageFor(PageController& controller, const std::shared_ptr<PageDescription>& description) {
    Page* page = controller.dequeueReusablePage(description, [](const std::shared_ptr<PageDescription>& wanted) {
        return new PickerPage(PickerPage::kindFor(wanted->reuseIdentifier().rawValue));
    });
    if (auto* picker = qobject_cast<PickerPage*>(page)) {
        picker->setSelected(selected_);
    }
    return page;
}

void PickerController::didChangeCurrentPage(PageController&, Page* page) {
    if (auto* picker = qobject_cast<PickerPage*>(page)) {
        picker->setDelegate(this);
    }
    // A page that has not been searched has no stored text, and the field is then cleared, so the
    // previous page's text doesn't carry over.
    const std::optional<QVariant> text =
        page && page->pageDescription() ? page->pageDescription()->value(PickerDescription::kSearchKey) : std::nullopt;
    searchField_->textField()->setText(text ? text->toString() : QString());
    updateBackButton(true);
}

// Stores the field's text with the page being left; didChangeCurrentPage() reads it back. After
// typing "ab" in the scope list and opening a scope, going back shows "ab" again.
void PickerController::willTransition(PageController&, Page* from, Page*) {
    if (from && from->pageDescription()) {
        from->pageDescription()->setValue(QVariant(searchField_->text()), PickerDescription::kSearchKey);
    }
}

// At cursor 0 or below there is no earlier page, so the button closes the picker and shows a
// cross; from 1 upwards it shows an angle.
void PickerController::updateBackButton(bool animated) {
    backButton_->setIcon(pageController_->cursor() <= 0 ? VQIconType::close : VQIconType::angleLeft, animated);
}

// Goes back one page if there is one, else dismisses the menu that holds the picker. Outside a
// menu, the first page's button does nothing.
void PickerController::backButtonSelected() {
    if (pageController_->cursor() > 0 && pageController_->previousPage()) {
        pageController_->goTo(pageController_->cursor() - 1, true);
        return;
    }
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true);
    }
}

void PickerController::pickerPageDidSelectScope(PickerPage&, const std::shared_ptr<Scope>& scope) {
    // The delegate may refuse, for instance to handle the scope itself; without a delegate the
    // scope's kits open.
    if (PickerControllerDelegate* delegate = pickerDelegate_.get();
        delegate != nullptr && !delegate->pickerShouldOpenScope(*this, scope)) {
        return;
    }
    pageController_->push(PickerDescription::make(PickerDescription::kKitReuse, CatalogContainer{scope}), true);
}

// Works as for scopes, one level deeper: unless the delegate refuses, the kit's own page is
// pushed.
void PickerController::pickerPageDidSelectKit(PickerPage&, const std::shared_ptr<ScopeKit>& kit) {
    if (PickerControllerDelegate* delegate = pickerDelegate_.get();
        delegate != nullptr && !delegate->pickerShouldOpenKit(*this, kit)) {
        return;
    }
    pageController_->push(PickerDescription::make(PickerDescription::kGroupReuse, CatalogContainer{kit}), true);
}

// The last level: no page is pushed and the picker doesn't close itself, so what follows is up to
// the delegate.
void PickerController::pickerPageDidSelectSection(PickerPage&, const std::shared_ptr<Section>& section) {
    if (PickerControllerDelegate* delegate = pickerDelegate_.get()) {
        delegate->pickerDidSelectSection(*this, section);
    }
}

void PickerController::pickerPageCreateSpace(PickerPage&) {
    // The picker stays open: the space form shows behind it.
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->navigate(NavPoint::createScope());
    }
}

// The field is shared, so its text filters whichever page is current at that moment.
void PickerController::inputFieldDidChangeText(InputField*, const QString& text) {
    if (PickerPage* page = currentPage()) {
        page->search(text);
    }
}

// Submitting picks the first row of the current page, so a search can be finished from the
// keyboard.
void PickerController::inputFieldDidSubmit(InputField*) {
    if (PickerPage* page = currentPage()) {
        page->chooseRow(0);
    }
}

void PickerController::inputFieldDidCancel(InputField*) {
    // The field is empty again: so is the page's filter.
    if (PickerPage* page = currentPage()) {
        page->search(QString());
    }
}

}  // namespace plimo::app
