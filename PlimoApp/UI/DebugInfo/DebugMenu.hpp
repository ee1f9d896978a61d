// The support console: a modal in which the user types a command given by the
// support team, runs it (Return or "Run") and reads the lines it writes, and can
// send an automated report with the log file ("Send report"). Several commands may
// be given at once, separated by ";". While the console is up the process is in
// debug mode (detailed, synchronous logging); dismissing it restores the mode it
// found.
//
// A command that arrives from outside (a link) is only filled in and named in the
// output; it runs when the user presses Run. Commands run on the GUI thread, as the
// session requires, under a busy cursor. The console is kWidth wide where the
// window allows and narrower in a smaller one; Escape closes it like "Done".
// GUI thread only.
#pragma once

#include <QString>
#include <memory>

#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

class QLineEdit;
class QPlainTextEdit;

namespace plimo {
class Session;
}

namespace plimo::app {

class VQButton;

class DebugMenu : public ModalContentController {
    Q_OBJECT

public:
    static inline const QString kGreeting = QStringLiteral("Enter a command provided by the Plimo support team");
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 400;

    explicit DebugMenu(std::shared_ptr<Session> session, QWidget* parent = nullptr);
    ~DebugMenu() override;

    // Puts `command` in the field for the user to run, and says so in the output.
    void fillCommand(const QString& command);

    void runCommand();
    void sendReport();
    void doneSelected();
    // Writes `line` to the log and appends it to the output on a line of its own.
    void writeLog(const QString& line);

    QLineEdit* inputField() const { return inputField_; }
    QPlainTextEdit* outputView() const { return outputView_; }
    VQButton* runButton() const { return runButton_; }
    VQButton* reportButton() const { return reportButton_; }
    VQButton* doneButton() const { return doneButton_; }

    void modalWillPresent() override;
    void modalDidDismiss() override;

protected:
    void viewDidLoad() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restoreDebugMode();

    std::weak_ptr<Session> session_;
    QLineEdit* inputField_;
    QPlainTextEdit* outputView_;
    VQButton* runButton_;
    VQButton* reportButton_;
    VQButton* doneButton_;
    bool debugModeBefore_ = false;
    bool holdsDebugMode_ = false;  // this console turned debug mode on and has not restored it
};

}  // namespace plimo::app
