// The dashboard page on which the user names and creates a space: one name field,
// "Create" and, when there is a page to go back to, "Cancel". Creating makes the
// space in the session's store, shows its home and pushes it to the cloud
// service; a blank name asks for one instead. GUI thread only.
#pragma once

#include "PlimoApp/UI/Dashboard/DashboardPage.hpp"

class QLabel;
class QLineEdit;

namespace plimo::app {

class DashboardController;
class PageController;
class VQButton;

class CreateSpaceController : public DashboardPage {
    Q_OBJECT

public:
    explicit CreateSpaceController(QWidget* parent = nullptr);

    QLineEdit* textField() const { return textField_; }
    VQButton* createButton() const { return createButton_; }
    VQButton* cancelButton() const { return cancelButton_; }
    QLabel* titleLabel() const { return titleLabel_; }

    void restoreState() override;
    void didBecomeCurrent() override;

    void createSpaceSelected();
    void cancelSelected();

private:
    PageController* pageController() const;
    // The dashboard whose page controller shows this page; null elsewhere.
    DashboardController* dashboard() const;
    void alert(const QString& title, const QString& message);

    QLabel* titleLabel_;
    QLineEdit* textField_;
    VQButton* createButton_;
    VQButton* cancelButton_;
};

}  // namespace plimo::app
