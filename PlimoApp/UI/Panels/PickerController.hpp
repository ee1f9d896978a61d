// The destination picker: small pages inside a pop-up menu on which the user goes
// from a space to one of its kits and on to a section of that kit's draft. The
// first page is always the space list; opened with a kit or a space as the current
// choice it shows that space's kits with the space list one step back. A back
// button (a cross on the first page, an arrow after) steps back or closes the menu.
// A search field under the header filters the page shown; each page keeps its own
// search text. The owner (the delegate) decides whether choosing a space or a kit
// goes one level deeper, and hears the section chosen. GUI thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "PlimoApp/PUIKit/Controller.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Panels/CatalogContainer.hpp"
#include "PlimoApp/UI/Panels/PickerPage.hpp"

namespace plimo::app {

class PickerController;
class VQIconButton;
class VQView;

class PickerControllerDelegate {
public:
    virtual ~PickerControllerDelegate() = default;
    // True shows the space's kits.
    virtual bool pickerShouldOpenScope(PickerController& picker, const std::shared_ptr<Scope>& scope) = 0;
    // True shows the kit's sections.
    virtual bool pickerShouldOpenKit(PickerController& picker, const std::shared_ptr<ScopeKit>& kit) = 0;
    virtual void pickerDidSelectSection(PickerController& picker, const std::shared_ptr<Section>& section) = 0;
};

class PickerController : public Controller,
                         public MenuContentController,
                         public InputFieldDelegate,
                         PageControllerDataSource,
                         PageControllerDelegate,
                         PickerPageDelegate {
    Q_OBJECT

public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 260;

    explicit PickerController(std::optional<CatalogContainer> selected, QWidget* parent = nullptr);
    ~PickerController() override;

    template <typename Delegate>
    void setPickerDelegate(Delegate* delegate) {
        pickerDelegate_.set(delegate);
    }

    void backButtonSelected();

    const std::optional<CatalogContainer>& selected() const { return selected_; }
    PageController* pageController() const { return pageController_; }
    PickerPage* currentPage() const;
    InputField* searchField() const { return searchField_; }
    VQIconButton* backButton() const { return backButton_; }

    void inputFieldDidChangeText(InputField* field, const QString& text) override;
    void inputFieldDidSubmit(InputField* field) override;
    void inputFieldDidCancel(InputField* field) override;

    QSize sizeHint() const override { return QSize(kWidth, kHeight); }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Page* pageFor(PageController& controller, const std::shared_ptr<PageDescription>& description) override;
    void didChangeCurrentPage(PageController& controller, Page* page) override;
    void willTransition(PageController& controller, Page* from, Page* to) override;

    void pickerPageDidSelectScope(PickerPage& page, const std::shared_ptr<Scope>& scope) override;
    void pickerPageDidSelectKit(PickerPage& page, const std::shared_ptr<ScopeKit>& kit) override;
    void pickerPageDidSelectSection(PickerPage& page, const std::shared_ptr<Section>& section) override;
    void pickerPageCreateSpace(PickerPage& page) override;

    void updateBackButton(bool animated);

    const std::optional<CatalogContainer> selected_;
    WeakDelegate<PickerControllerDelegate> pickerDelegate_;
    PageController* pageController_ = nullptr;
    VQView* headerBar_ = nullptr;
    VQView* searchRow_ = nullptr;
    VQIconButton* backButton_ = nullptr;
    InputField* searchField_ = nullptr;
};

}  // namespace plimo::app
