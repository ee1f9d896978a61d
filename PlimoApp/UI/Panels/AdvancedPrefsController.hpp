// The Advanced pane of the preferences: the smart drag switch and the button that
// installs or updates the plug-in of the design tool's host program.
//
// Smart drag reads as every reader of it does: on unless stored exactly "false".
// Without the host program the button reads "Get Sketch", is disabled, and a grey
// line names the setting that points at the program. The installation's outcome
// shows in a toast for three seconds; its error goes only to the log. GUI thread.
#pragma once

#include <QPointer>

#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/UI/Panels/PreferencesChildController.hpp"

class QLabel;

namespace plimo::app {

class VQButton;
class VQIconButton;

class AdvancedPrefsController : public PreferencesChildController {
    Q_OBJECT

public:
    static constexpr double kToastSeconds = 3.0;
    // Kept free below the last row: the toast's height and its distance from the
    // pane's foot, less the pane's own bottom margin, and a gap.
    static constexpr int kToastRoom = 48;

    explicit AdvancedPrefsController(QWidget* parent = nullptr);

    void smartDragSelected();
    void installSketch();
    // Shows the installation's outcome in a toast (installSketch() does).
    void showInstallOutcome(const QString& message, bool failed = false);

    bool smartDrag() const { return smartDrag_; }
    VQIconButton* smartDragButton() const { return smartDragButton_; }
    VQButton* installSketchButton() const { return installSketchButton_; }
    QLabel* hostNote() const { return hostNote_; }
    // The toast of the last installation, while it exists.
    Toast* lastToast() const { return lastToast_.data(); }

protected:
    void viewDidLoad() override;

private:
    bool smartDrag_ = true;
    VQIconButton* smartDragButton_ = nullptr;
    VQButton* installSketchButton_ = nullptr;
    QLabel* hostNote_ = nullptr;
    QPointer<Toast> lastToast_;
};

}  // namespace plimo::app
