/*
 * Lets the user name a new space, stores it and moves the dashboard to its home. The page finds
 * its surroundings by walking up the widget parents, the page controller first and the dashboard
 * above it, so outside a dashboard its alerts and navigation do nothing. restoreState() empties
 * the form and didBecomeCurrent() settles whether Cancel shows. Creating runs in a fixed order:
 * check the name, create, save, navigate, push.
 */
#include "PlimoApp/UI/Dashboard/CreateSpaceController.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"

namespace plimo::app {

// A click on Create and the Return key in the field lead to the same slot, so both go through the
// same name check. Cancel starts hidden because the page's place in the history is settled only in
// didBecomeCurrent().
CreateSpaceController::CreateSpaceController(QWidget* parent)
    : DashboardPage(parent),
      titleLabel_(new QLabel(QStringLiteral("New space"), this)),
      textField_(new QLineEdit(this)),
      createButton_(new VQButton(this)),
      cancelButton_(new VQButton(this)) {
    setObjectName(QStringLiteral("createSpaceController"));
    setWindowTitle(QStringLiteral("New space"));
    QFont font = titleLabel_->font();
    font.setPixelSize(24);
    font.setBold(true);
    titleLabel_->setFont(font);
    titleLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    auto* hint = new QLabel(QStringLiteral("Spaces hold your team's kits and members."), this);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(style::mediumTextColor().name()));
    textField_->setObjectName(QStringLiteral("spaceNameField"));
    textField_->setFixedHeight(32);
    textField_->setFixedWidth(320);
    createButton_->setObjectName(QStringLiteral("createSpaceButton"));
    createButton_->setTitle(QStringLiteral("Create"));
    createButton_->applyThemeStyle(ThemeStyle::primary);
    cancelButton_->setObjectName(QStringLiteral("cancelSpaceButton"));
    cancelButton_->setTitle(QStringLiteral("Cancel"));
    cancelButton_->applyThemeStyle(ThemeStyle::plain);
    for (VQButton* button : {createButton_, cancelButton_}) {
        button->setFixedSize(100, 28);
        // A click on a button leaves the keyboard focus in the name field.
        button->setFocusPolicy(Qt::NoFocus);
    }
    cancelButton_->hide();
    connect(createButton_, &QAbstractButton::clicked, this, &CreateSpaceController::createSpaceSelected);
    connect(cancelButton_, &QAbstractButton::clicked, this, &CreateSpaceController::cancelSelected);
    connect(textField_, &QLineEdit::returnPressed, this, &CreateSpaceController::createSpaceSelected);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(createButton_);
    buttons->addStretch();
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    // The spare height is shared 1 to 2 with the stretch at the end: of 300 spare pixels about 100
    // go above the form and 200 below. The outer row shares the spare width the same way.
    column->addStretch(1);
    column->addWidget(titleLabel_);
    column->addWidget(hint);
    column->addSpacing(8);
    column->addWidget(textField_);
    column->addLayout(buttons);
    column->addStretch(2);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(40, 0, 40, 0);
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(2);
}

PageController* CreateSpaceController::pageController() const { return qobject_cast<PageController*>(parentWidget()); }

// Null as soon as either step up fails, so a dashboard here also proves that pageController() is
// not null; cancelSelected() relies on that.
DashboardController* CreateSpaceController::dashboard() const {
    PageController* pages = pageController();
    return pages != nullptr ? qobject_cast<DashboardController*>(pages->parentWidget()) : nullptr;
}

void CreateSpaceController::restoreState() {
    textField_->clear();
    textField_->setPlaceholderText(QStringLiteral("e.g. Acme or Acme Design"));
    // A widget without a parent is its own window. Focus is asked for only when the page sits
    // inside another window.
    if (window() != nullptr && window() != this) {
        textField_->setFocus(Qt::OtherFocusReason);
    }
}

// Settled each time the page becomes current, since it may stand first in the history or after
// another page. At cursor 0 nothing lies before it, so Cancel stays hidden.
void CreateSpaceController::didBecomeCurrent() {
    PageController* pages = pageController();
    cancelButton_->setVisible(pages != nullptr && pages->cursor() >= 1 && pages->previousPage() != nullptr);
}

void CreateSpaceController::alert(const QString& title, const QString& message) {
    DashboardController* shownIn = dashboard();
    if (shownIn == nullptr) {
        return;
    }
    auto* panel = new AlertController(title, StyledText(toStdString(message)), std::nullopt, QStringLiteral("Okay"));
    panel->setObjectName(QStringLiteral("createSpaceAlert"));
    panel->present(shownIn);
}

void CreateSpaceController::createSpaceSelected() {
    // Trimmed before the check, so a name of blanks counts as empty and blanks around a real name
    // are not stored.
    const QString name = textField_->text().trimmed();
    if (name.isEmpty()) {
        alert(QStringLiteral("Name your space"),
              QStringLiteral("Spaces are usually named after your organization (i.e. The Galactic Empire, Rebel "
                             "Alliance, etc.)."));
        return;
    }
    const std::shared_ptr<Scope> scope = Scope::create(toStdString(name));
    if (!scope) {
        alert(QStringLiteral("Oops, Something went wrong."),
              QStringLiteral("An unexpected error occurred trying to create your space."));
        return;
    }
    // Saved before the page changes and the push starts, so the new space is no longer a mere
    // unsaved change by then.
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->saveMainMOC();
    }
    if (DashboardController* shownIn = dashboard()) {
        shownIn->navigate(NavPoint::home(scope));
    }
    Session::pushCurrent();
}

void CreateSpaceController::cancelSelected() {
    PageController* pages = pageController();
    // The button's visibility dates from when the page became current, so the way back is checked
    // again. A null page controller is covered by the first test.
    if (dashboard() == nullptr || pages->previousPage() == nullptr) {
        return;
    }
    pages->goTo(pages->cursor() - 1);
}

}  // namespace plimo::app
