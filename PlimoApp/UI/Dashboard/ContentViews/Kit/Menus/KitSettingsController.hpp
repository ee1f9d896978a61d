// The kit settings panel: renames a kit and sets, replaces or removes its cover.
// The name field keeps at most 100 user-perceived characters (grapheme clusters):
// longer text is cut and the field's container shakes once per overflow run. A
// cover comes from "Choose a Cover Image" or from local image files dropped on the
// cover area (drops anywhere else over the modal are refused); it is decoded by
// the framework's image layer under its limits and previewed cropped to 640×400.
//
// "Update": the name trimmed (blank keeps the old name); a new or removed cover is
// sent first under a "Saving" overlay, then a changed name is stored, the draft
// marked modified and a push asked for, and the panel closes. A failed cover change
// shows "Failed" with the error's message, saves nothing and keeps the panel open.
// Escape and the close button close it without saving. GUI thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "PlimoApp/PUIKit/DragDestination.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

class QLabel;
class QFileDialog;

namespace plimo {
class ScopeKit;
}

namespace plimo::app {

class VQButton;
class VQIconButton;
class VQImageView;
class VQTextField;

class KitSettingsController : public ModalContentController, public DragDestination {
    Q_OBJECT

public:
    static constexpr int kMaxNameLength = 100;
    static constexpr int kCoverWidth = 640;
    static constexpr int kCoverHeight = 400;
    static constexpr double kPreviewSize = 1280;

    // What "Update" does to the cover.
    enum class ImageState { none, replace, remove };

    explicit KitSettingsController(std::shared_ptr<ScopeKit> kit, QWidget* parent = nullptr);
    ~KitSettingsController() override;

    // `text` cut to its first `limit` user-perceived characters, and whether it was cut.
    static std::pair<QString, bool> limitedName(const QString& text, int limit = kMaxNameLength);

    ImageState imageState() const { return imageState_; }
    VQTextField* nameField() const { return nameField_; }
    VQButton* doneButton() const { return doneButton_; }
    VQButton* removeButton() const { return removeButton_; }
    VQButton* chooseCoverButton() const { return chooseCoverButton_; }
    VQIconButton* closeButton() const { return closeButton_; }
    QWidget* coverImageContainer() const { return coverContainer_; }
    VQImageView* coverPreview() const { return coverPreview_; }
    QLabel* dropInstructions() const { return dropInstructions_; }
    LoadingOverlay* savingOverlay() const { return overlay_.data(); }

    // Takes the first importable image of `files` as the new cover once its preview
    // has rendered; false when none of them is one.
    bool chooseCover(const std::vector<std::string>& files);
    // Whether a drop at `position` (panel coordinates) lands on the cover area.
    bool isOverCover(const QPointF& position) const;
    // Opens the file chooser (window-modal).
    void chooseFilesSelected();
    void removeCover();
    void confirmSelected();
    void closeSelected();

    QSize sizeHint() const override;
    void modalDidPresent() override;
    bool draggingEntered(QDragEnterEvent& event) override;
    bool draggingUpdated(QDragMoveEvent& event) override;
    bool performDragOperation(QDropEvent& event) override;

signals:
    // The name field's container shook (one overflow run began).
    void nameShaken();
    // The chosen or dropped image is now the pending cover.
    void coverChosen();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void nameEdited(const QString& text);
    void showCurrentCover();
    void showCoverPreview();
    void coverUpdated(const std::optional<std::string>& error);
    void saveNameAndClose(const std::string& name);

    std::shared_ptr<ScopeKit> kit_;
    ImageState imageState_ = ImageState::none;
    Image replacement_;
    VQTextField* nameField_;
    QWidget* nameContainer_;
    VQButton* doneButton_;
    QWidget* coverContainer_;
    VQImageView* coverPreview_;
    QLabel* dropInstructions_;
    VQButton* removeButton_;
    VQButton* chooseCoverButton_;
    VQIconButton* closeButton_;
    QPointer<LoadingOverlay> overlay_;
    std::string pendingName_;
    bool tooLong_ = false;
};

}  // namespace plimo::app
