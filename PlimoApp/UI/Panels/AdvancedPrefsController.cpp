/*
 * Builds the controls in the constructor and leaves what depends on the session's preference and
 * on the presence of the host program to viewDidLoad(). A click on the check box goes to toggle()
 * with the preference's key. A click on the button runs the installation at once and ends in
 * showInstallResult(), whether it worked or threw.
 */
#include "PlimoApp/UI/Panels/AdvancedPrefsController.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Plugins/Plugin.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/UI/Panels/PanelStyle.hpp"

namespace plimo::app {

AdvancedPrefsController::AdvancedPrefsController(QWidget* parent) : PreferencesChildController(parent) {
    setObjectName(QStringLiteral("advancedPrefs"));
    QVBoxLayout& layout = *paneLayout();
    const CheckRow smart =
        addCheckRow(layout, QStringLiteral("Smart drag"),
                    QStringLiteral("Dragging an asset into another application offers the best format for it"));
    smartDragButton_ = smart.checkBox;
    smartDragButton_->setObjectName(QStringLiteral("smartDragButton"));
    connect(smartDragButton_, &QAbstractButton::clicked, this, [this] { smartDragSelected(); });

    layout.addSpacing(14);
    addHeading(layout, QStringLiteral("Sketch plugin"));
    auto* row = new QHBoxLayout();
    installSketchButton_ = new VQButton(this);
    installSketchButton_->setObjectName(QStringLiteral("installSketchButton"));
    installSketchButton_->setFixedSize(170, 30);
    connect(installSketchButton_, &QAbstractButton::clicked, this, [this] { installSketch(); });
    row->addWidget(installSketchButton_);
    installResult_ = new QLabel(this);
    installResult_->setObjectName(QStringLiteral("installResult"));
    installResult_->setFont(style::defaultFont());
    // Hidden until showInstallResult() has something to tell.
    installResult_->hide();
    row->addSpacing(10);
    row->addWidget(installResult_);
    row->addStretch(1);
    layout.addSpacing(4);
    layout.addLayout(row);
    hostNote_ = addNote(layout, QStringLiteral("No design tool found: set \"sketch-host-path\" in Plimo's settings to "
                                               "the program that loads the plugin."));
    hostNote_->setObjectName(QStringLiteral("sketchHostNote"));
}

void AdvancedPrefsController::viewDidLoad() {
    PreferencesChildController::viewDidLoad();
    installSketchButton_->apply(PMButtonStyle::primary);
    // One reading for every reader of the switch: unset counts as on.
    const std::shared_ptr<Session> session = Session::current();
    const std::optional<std::string> stored = session ? session->preference(PreferenceKey::smartDrag) : std::nullopt;
    // Compared as optionals: unset or "true" differs from "false" and gives on, only the exact
    // text "false" gives off, and with no session the switch shows on.
    smartDrag_ = stored != std::optional<std::string>("false");
    panelstyle::showChecked(*smartDragButton_, smartDrag_, false);

    // One answer sets the title, the enabled state and the note, so the three cannot contradict
    // each other. It is taken when the view loads, not on later changes.
    const bool hostInstalled = Plugin::isSketchInstalled();
    installSketchButton_->setTitle(hostInstalled ? QStringLiteral("Install Sketch plugin")
                                                 : QStringLiteral("Get Sketch"));
    installSketchButton_->setEnabled(hostInstalled);
    hostNote_->setVisible(!hostInstalled);
}

// The key must stay the one that viewDidLoad() reads.
void AdvancedPrefsController::smartDragSelected() { toggle(smartDrag_, *smartDragButton_, PreferenceKey::smartDrag); }

void AdvancedPrefsController::installSketch() {
    // Asked again, because the method is public and the host program may have gone since the view
    // loaded.
    if (!Plugin::isSketchInstalled()) {
        return;
    }
    QString message;
    bool failed = false;
    try {
        // A result other than `updated` reads as a new installation.
        message = Plugin::installSketchPlugin() == Plugin::PluginResult::updated
                      ? QStringLiteral("Sketch plugin updated")
                      : QStringLiteral("Sketch plugin installed");
    } catch (const std::exception& error) {
        // The exception must not leave this method, which runs from a click's signal: Qt does not
        // support throwing through its signal delivery.
        log::error(std::string("Error installing sketch plugin [") + error.what() + "]");
        message = QStringLiteral("Error installing plugin");
        failed = true;
    }
    showInstallResult(message, failed);
}

void AdvancedPrefsController::showInstallResult(const QString& message, bool failed) {
    installResult_->setText(message);
    // The colour is set each time because the label is reused: a success after a failure has to
    // turn it back from the accent colour to dark text.
    installResult_->setStyleSheet(
        QStringLiteral("color: %1").arg((failed ? style::accentColor() : style::darkTextColor()).name()));
    installResult_->show();
}

}  // namespace plimo::app
