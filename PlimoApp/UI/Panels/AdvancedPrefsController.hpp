// The Advanced pane of the preferences: the smart drag switch and the button that
// installs or updates the plug-in of the design tool's host program.
//
// Smart drag reads as every reader of it does: on unless stored exactly "false".
// Without the host program the button reads "Get Sketch", is disabled, and a grey
// line names the setting that points at the program. The installation's outcome
// ("Sketch plugin installed", "Sketch plugin updated", "Error installing plugin")
// stays beside the button, where the user just clicked, until the next press; the
// error itself goes only to the log. GUI thread.
#pragma once

#include "PlimoApp/UI/Panels/PreferencesChildController.hpp"

class QLabel;

namespace plimo::app {

class VQButton;
class VQIconButton;

class AdvancedPrefsController : public PreferencesChildController {
    Q_OBJECT

public:
    explicit AdvancedPrefsController(QWidget* parent = nullptr);

    void smartDragSelected();
    void installSketch();

    bool smartDrag() const { return smartDrag_; }
    VQIconButton* smartDragButton() const { return smartDragButton_; }
    VQButton* installSketchButton() const { return installSketchButton_; }
    QLabel* hostNote() const { return hostNote_; }
    // The outcome of the last installation, beside the button; hidden before one.
    QLabel* installResult() const { return installResult_; }
    // Shows `message` beside the button, in red when the installation failed.
    void showInstallResult(const QString& message, bool failed);

protected:
    void viewDidLoad() override;

private:
    bool smartDrag_ = true;
    VQIconButton* smartDragButton_ = nullptr;
    VQButton* installSketchButton_ = nullptr;
    QLabel* hostNote_ = nullptr;
    QLabel* installResult_ = nullptr;
};

}  // namespace plimo::app
