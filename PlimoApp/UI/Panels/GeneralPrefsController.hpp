// The General pane of the preferences: the running version, the note that the
// system's package manager updates Plimo, and "Check Now", which asks the service
// at once whether this build is still supported. The button reads "Checking..."
// and stays disabled until the answer comes; "Last check:" then gives the time of
// that request ("Never" before the first). GUI thread only.
#pragma once

#include <cstdint>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/Result.hpp"
#include "PlimoApp/UI/Panels/PreferencesChildController.hpp"

class QLabel;

namespace plimo::app {

class VQButton;

class GeneralPrefsController : public PreferencesChildController {
    Q_OBJECT

public:
    explicit GeneralPrefsController(QWidget* parent = nullptr);

    // Check Now.
    void checkForUpdatesSelected();
    // Shows the answer of a check: whether a build `build` is still supported, or
    // why the service could not say; enables the button again.
    void showCheckAnswer(const Result<Config::AppInfo>& answer, std::int64_t build);
    void updateLastCheckLabel();

    VQButton* checkNowButton() const { return checkNowButton_; }
    QLabel* versionLabel() const { return versionLabel_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* lastUpdateLabel() const { return lastUpdateLabel_; }

signals:
    // The check's answer has been shown.
    void checkFinished();

protected:
    void viewDidLoad() override;

private:
    VQButton* checkNowButton_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* lastUpdateLabel_ = nullptr;
};

}  // namespace plimo::app
