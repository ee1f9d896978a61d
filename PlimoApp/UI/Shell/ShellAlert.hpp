// The questions and notices the shell puts to the user: "Please Login", the quit
// prompt, a session that did not open, a sign-in the keyring did not keep, another
// flavour running. One place builds them, so the look can change without touching
// the flows that ask.
//
// present() shows the alert over `host`'s window and returns at once; the answer
// arrives later through `answered`, once (never for an alert closed by the caller). runModal() blocks in its own event
// loop (for the one alert shown before any window exists). GUI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace plimo::app {

class AlertController;

struct ShellAlert {
    QString title;
    QString message;
    std::optional<QString> option;  // a check box under the message
    QString cancelTitle;            // empty: no cancel button
    struct Action {
        QString title;
        bool primary = false;  // the default (Return) button
    };
    std::vector<Action> actions;

    // The index of the action chosen (-1 for cancel) and the option's state.
    using Answer = std::function<void(int action, bool optionChecked)>;

    // The object name of every alert widget, so tests and screens can find it.
    static constexpr const char* kObjectName = "shellAlert";

    // The alert shown, which closes itself when answered; the caller may close it
    // sooner with dismissAlert().
    AlertController* present(QWidget* host, Answer answered = nullptr) const;
    // The alert widget, shown nowhere yet; the caller owns it.
    AlertController* make(Answer answered = nullptr) const;

    // After "Finish Syncing": it syncs, and quits once the changes have arrived.
    // Actions: "Keep Open", "Quit Now".
    static ShellAlert finishingSync();
    // The changes could not be sent before quitting (`offline`: the service could
    // not be reached). Actions: "Quit Anyway", "Keep Open".
    static ShellAlert changesNotSynced(bool offline);
    // The keyring's prompt was dismissed, so the sign-in is not kept for the next
    // start. Actions: "Try Again" (asks once more), "Okay".
    static ShellAlert keyringDismissed();
    void runModal() const;
};

}  // namespace plimo::app
