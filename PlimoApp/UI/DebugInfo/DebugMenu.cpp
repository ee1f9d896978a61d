/*
 * Runs typed support commands against the session and shows the lines they write. A command goes
 * from the field through runCommand to the session, whose lines come back by callback into
 * writeLog, which feeds both the log and the output. The session is held weakly, so an open
 * console does not keep it alive. Debug mode is borrowed process-wide: viewDidLoad saves and sets
 * it, and dismissal or destruction, whichever is first, puts it back. Callbacks hold the console
 * through a QPointer, as it may be closed before they are called.
 */
#include "PlimoApp/UI/DebugInfo/DebugMenu.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>
#include <string>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/FeedbackReport.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Feedback/FeedbackController.hpp"

namespace plimo::app {

DebugMenu::DebugMenu(std::shared_ptr<Session> session, QWidget* parent)
    : ModalContentController(parent),
      session_(std::move(session)),
      inputField_(new QLineEdit(this)),
      outputView_(new QPlainTextEdit(this)),
      runButton_(new VQButton(this)),
      reportButton_(new VQButton(this)),
      doneButton_(new VQButton(this)) {
    setObjectName(QStringLiteral("debugMenu"));
    // The card gives the width: the buttons stay inside it in any window.
    setFixedHeight(kHeight);
    auto* title = new QLabel(QStringLiteral("Support Console"), this);
    title->setFont(style::defaultBoldFont());
    const QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    inputField_->setObjectName(QStringLiteral("commandField"));
    inputField_->setPlaceholderText(QStringLiteral("Command"));
    inputField_->setFont(code);
    // Return in the field and the Run button lead to the same slot, so both take the same path.
    connect(inputField_, &QLineEdit::returnPressed, this, &DebugMenu::runCommand);
    outputView_->setObjectName(QStringLiteral("commandOutput"));
    outputView_->setReadOnly(true);
    outputView_->setFont(code);
    outputView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    runButton_->setObjectName(QStringLiteral("runButton"));
    runButton_->setTitle(QStringLiteral("Run"));
    runButton_->applyThemeStyle(ThemeStyle::primary);
    reportButton_->setObjectName(QStringLiteral("sendReportButton"));
    reportButton_->setTitle(QStringLiteral("Send report"));
    reportButton_->applyThemeStyle(ThemeStyle::secondary);
    doneButton_->setObjectName(QStringLiteral("doneButton"));
    doneButton_->setTitle(QStringLiteral("Done"));
    doneButton_->applyThemeStyle(ThemeStyle::plain);
    for (VQButton* button : {runButton_, reportButton_, doneButton_}) {
        button->setFixedSize(96, 26);
    }
    connect(runButton_, &QAbstractButton::clicked, this, &DebugMenu::runCommand);
    connect(reportButton_, &QAbstractButton::clicked, this, &DebugMenu::sendReport);
    connect(doneButton_, &QAbstractButton::clicked, this, &DebugMenu::doneSelected);

    auto* command = new QHBoxLayout;
    command->addWidget(inputField_, 1);
    command->addWidget(runButton_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reportButton_);
    buttons->addStretch();
    buttons->addWidget(doneButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(outputView_, 1);
    layout->addLayout(command);
    layout->addLayout(buttons);
}

// Covers a console destroyed without having been dismissed; after a dismissal the call does
// nothing.
DebugMenu::~DebugMenu() { restoreDebugMode(); }

void DebugMenu::viewDidLoad() {
    ModalContentController::viewDidLoad();
    writeLog(kGreeting);
    // The mode found has to be saved before it is overwritten, or restoreDebugMode would put back
    // the console's own setting. If debug mode was on already, it stays on after the console
    // closes.
    debugModeBefore_ = Config::isDebugMode();
    holdsDebugMode_ = true;
    Config::setDebugMode(true);
}

void DebugMenu::modalWillPresent() {
    // The width limit belongs to the modal around this content, so it can be set only once there
    // is a parent modal, not in the constructor.
    if (ModalController* modal = parentModalController()) {
        modal->setMaxWidthConstraint(kWidth);
    }
    inputField_->setFocus(Qt::OtherFocusReason);
}

void DebugMenu::modalDidDismiss() { restoreDebugMode(); }

void DebugMenu::keyPressEvent(QKeyEvent* event) {
    // The field and the output leave Escape to the console, wherever the focus is.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        doneSelected();
        return;
    }
    ModalContentController::keyPressEvent(event);
}

// Restores at most once. Both modalDidDismiss and the destructor call it; without the flag the
// second call could undo a change of mode made in between. The flag also keeps a console whose
// view never loaded from writing a mode it never saved.
void DebugMenu::restoreDebugMode() {
    if (holdsDebugMode_) {
        holdsDebugMode_ = false;
        Config::setDebugMode(debugModeBefore_);
    }
}

// Replaces whatever was in the field and stops there. Nothing here may call runCommand, since the
// text comes from a link and the user is to decide.
void DebugMenu::fillCommand(const QString& command) {
    inputField_->setText(command);
    writeLog(QStringLiteral("A link asks to run \"") + command + QStringLiteral("\". Press Run to run it."));
}

// Each entry puts its line break in front, so the text never ends in an empty line, and the first
// entry follows a blank one.
void DebugMenu::writeLog(const QString& line) {
    log::info(toStdString(line));
    // Every entry starts a line of its own.
    outputView_->moveCursor(QTextCursor::End);
    outputView_->insertPlainText(QStringLiteral("\n") + line);
    // Moving to the end again keeps the newest line in view.
    outputView_->moveCursor(QTextCursor::End);
}

void DebugMenu::runCommand() {
    // The lock keeps the session alive until the command returns, even if the command itself makes
    // others let go of it.
    const std::shared_ptr<Session> session = session_.lock();
    if (!session) {
        writeLog(QStringLiteral("No session: log in to run commands"));
        return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Lines may arrive when the console is gone; they are then dropped. No member is used after
    // runAction, so this method also bears the console being deleted during the command.
    const QPointer<DebugMenu> self(this);
    session->runAction(toStdString(inputField_->text()), [self](const std::string& line) {
        if (self) {
            self->writeLog(toQString(line));
        }
    });
    QApplication::restoreOverrideCursor();
}

void DebugMenu::sendReport() {
    QPointer<LoadingOverlay> overlay = new LoadingOverlay(QStringLiteral("Sending Feedback"), QString());
    overlay->setObjectName(QStringLiteral("sendingReportOverlay"));
    overlay->show(this, true, true);
    const FeedbackReport report(std::string("Automated debug report"),
                                std::string("This was automatically sent from the debug menu"));
    // The result comes back later, and by then the overlay and the console may each be gone, so
    // they are tested apart. The overlay is dismissed first, so that the alert with the outcome
    // does not compete with it.
    report.send([self = QPointer<DebugMenu>(this), overlay](Result<void> result) {
        if (overlay) {
            overlay->dismiss(true);
        }
        if (self) {
            FeedbackController::reportAlert(result)->present(self);
        }
    });
}

void DebugMenu::doneSelected() { buttonSelected(); }

}  // namespace plimo::app
