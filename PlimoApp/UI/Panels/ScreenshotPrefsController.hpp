// The Screenshots pane of the preferences: whether screenshots are detected,
// whether the user is asked where each goes or it is imported into a remembered
// kit (chosen with the destination picker), whether the original files are deleted
// after the import, and which folder is watched.
//
// At load the remembered kit is checked: one that is blank, gone, no longer active
// or no longer editable falls back to "ask", and with a session the stored choice is
// corrected at once (method "ask", kit removed). Each action writes through at once;
// without a session the changes stay in the pane. Turning detection on or off, and
// changing the folder, are announced to whoever runs the detector. GUI thread only.
#pragma once

#include <QString>
#include <memory>

#include "PlimoApp/UI/Panels/PickerController.hpp"
#include "PlimoApp/UI/Panels/PreferencesChildController.hpp"

class QLabel;

namespace plimo::app {

class VQBorderView;
class VQButton;
class VQIconButton;
class VQView;

class ScreenshotPrefsController : public PreferencesChildController, public PickerControllerDelegate {
    Q_OBJECT

public:
    static inline const char* kFolderSetting = "screenshot-folder";

    explicit ScreenshotPrefsController(QWidget* parent = nullptr);

    // The folder screenshots are looked for in: the setting "screenshot-folder", else
    // "Screenshots" in the user's pictures folder.
    static QString screenshotFolder();

    void detectButtonSelected();
    void askButtonSelected();
    void autoButtonSelected();
    // Opens the kit picker in a pop-up menu under the kit's row.
    void autoGroupButtonSelected();
    void deleteButtonSelected();
    // Stores `path` as the watched folder and announces it.
    void setScreenshotFolder(const QString& path);

    const QString& method() const { return method_; }
    std::shared_ptr<ScopeKit> autoKit() const { return autoKit_.lock(); }
    bool detect() const { return detect_; }
    bool deleteOriginals() const { return deleteOriginals_; }
    // The picker last opened, while its menu is up.
    PickerController* picker() const { return picker_.data(); }

    VQIconButton* detectButton() const { return detectButton_; }
    VQIconButton* askButton() const { return askButton_; }
    VQIconButton* autoButton() const { return autoButton_; }
    VQIconButton* deleteOriginalsButton() const { return deleteOriginalsButton_; }
    VQButton* autoGroupEditButton() const { return autoGroupEditButton_; }
    VQView* autoGroupContainer() const { return autoGroupContainer_; }
    QLabel* autoKitTitleLabel() const { return autoKitTitleLabel_; }
    QLabel* autoKitDetailLabel() const { return autoKitDetailLabel_; }
    VQBorderView* askContainer() const { return askContainer_; }
    VQBorderView* autoContainer() const { return autoContainer_; }
    VQBorderView* deleteContainer() const { return deleteContainer_; }
    QLabel* folderLabel() const { return folderLabel_; }
    VQButton* folderButton() const { return folderButton_; }

    bool pickerShouldOpenScope(PickerController& picker, const std::shared_ptr<Scope>& scope) override;
    bool pickerShouldOpenKit(PickerController& picker, const std::shared_ptr<ScopeKit>& kit) override;
    void pickerDidSelectSection(PickerController& picker, const std::shared_ptr<Section>& section) override;

signals:
    // Detection was turned on or off here.
    void detectionSwitched(bool on);
    // The watched folder changed.
    void screenshotFolderChanged(const QString& path);

protected:
    void viewDidLoad() override;

private:
    void updateDetectionState();
    void updateMethodState();
    void updateKitLabels();
    void chooseKit(const std::shared_ptr<ScopeKit>& kit, PickerController& picker);
    void chooseFolder();
    void storeMethod(const char* method);

    QString method_ = QStringLiteral("ask");
    std::weak_ptr<ScopeKit> autoKit_;
    bool deleteOriginals_ = false;
    bool detect_ = false;
    QPointer<PickerController> picker_;

    VQIconButton* detectButton_ = nullptr;
    VQIconButton* askButton_ = nullptr;
    VQIconButton* autoButton_ = nullptr;
    VQIconButton* deleteOriginalsButton_ = nullptr;
    VQButton* autoGroupEditButton_ = nullptr;
    VQView* autoGroupContainer_ = nullptr;
    QLabel* autoKitTitleLabel_ = nullptr;
    QLabel* autoKitDetailLabel_ = nullptr;
    VQBorderView* askContainer_ = nullptr;
    VQBorderView* autoContainer_ = nullptr;
    VQBorderView* deleteContainer_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    VQButton* folderButton_ = nullptr;
};

}  // namespace plimo::app
