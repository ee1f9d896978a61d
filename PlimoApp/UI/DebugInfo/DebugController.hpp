// The maintenance screen that fills the main window instead of the first screen
// when the program starts with --debug (or Alt held, where the window system
// tells) and the developer facilities are on. It shows the logo, the options as
// red buttons in sections ("Check for updates", "Log out"; "Reset sync", "Usage
// logs"), the maker's credit line and a button that continues to the normal
// start. Five clicks in a row on the logo (each within 110 points of its centre)
// add a third section, "Reset Plimo", which moves the signed-in user's store to
// the Trash and starts the program again. Closing the window while this screen
// shows quits. GUI thread only.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PlimoApp/PUIKit/RootController.hpp"

class QVBoxLayout;

namespace plimo::app {

class AlertController;
class AttributedButton;
class DebugMenuCell;
class VQButton;
class VQImageView;

class DebugController : public RootController {
    Q_OBJECT

public:
    enum class DebugOption { logout, resetSync, checkForUpdates, resetDatabase, sendLogs };

    // What the screen asks of the application around it.
    struct Hooks {
        std::function<void()> continueToPlimo;  // the normal first screen
        std::function<void()> checkForUpdates;
        std::function<void()> showLogin;
        std::function<void()> relaunch;  // ends this process after starting a new one
    };

    static constexpr int kRevealCount = 5;
    static constexpr int kLogoHitSide = 220;

    static QString title(DebugOption option);

    explicit DebugController(Hooks hooks, QWidget* parent = nullptr);
    ~DebugController() override;

    const std::vector<std::vector<DebugOption>>& options() const { return options_; }
    int clickCount() const { return clickCount_; }
    // The button of `option`, when shown.
    DebugMenuCell* cell(DebugOption option) const;
    VQImageView* logoView() const { return logo_; }
    VQButton* continueButton() const { return continueButton_; }
    AttributedButton* madeByButton() const { return madeByButton_; }
    QFileDialog* savePanel() const { return savePanel_; }

    void select(DebugOption option);

    // What "Reset Plimo" moves to the Trash in `contentDirectory` for the current
    // user `currentUser`: that user's store file and its companions ("-wal",
    // "-shm"); nothing for an id that names no store; the whole directory without a
    // current user.
    static std::vector<std::filesystem::path> resetTargets(const std::filesystem::path& contentDirectory,
                                                           const std::optional<std::string>& currentUser);
    // Moves the targets to the Trash (the first failure stops and is logged), then
    // relaunches when anything usable was named.
    void resetLocalData();
    // Copies the log file to `destination`, replacing what is there; the alert that
    // tells the outcome follows.
    void saveLogs(const std::filesystem::path& destination);

    // The support address of the "Usage Logs Saved" message (the setting
    // "support-email"; empty: the message leaves it out).
    static QString usageLogsMessage(const QString& supportEmail);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuildOptions();
    void resetSyncSelected();
    void resetDatabaseSelected();
    void sendLogsSelected();
    void logoutSelected();
    void present(AlertController* alert);

    Hooks hooks_;
    std::vector<std::vector<DebugOption>> options_;
    std::vector<std::pair<DebugOption, DebugMenuCell*>> cells_;
    int clickCount_ = 0;
    VQImageView* logo_;
    QWidget* optionList_;
    QVBoxLayout* optionLayout_;
    AttributedButton* madeByButton_;
    VQButton* continueButton_;
    QPointer<QFileDialog> savePanel_;
};

}  // namespace plimo::app
