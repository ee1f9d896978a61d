// The full-window overlay that asks for the new file of an asset: the user drops
// one onto it (a red dashed outline marches while a drag hovers), pastes one (the
// dashboard's Paste command comes here while the overlay covers it), or chooses one
// with "Choose". Its completion runs exactly once with the import of what was given
// (not yet checked: it may hold no usable file, or several), just before the
// overlay closes; cancelling ("Cancel", Escape, a cancelled chooser) closes it
// without calling it. The overlay deletes itself once closed. GUI thread only.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "PlimoApp/PUIKit/DragDestination.hpp"
#include "PlimoApp/PUIKit/OverlayView.hpp"

class QVariantAnimation;

namespace plimo {
class AssetImport;
class Pasteboard;
}  // namespace plimo

namespace plimo::app {

class VQButton;

class ReplaceDropController : public OverlayView, public DragDestination {
    Q_OBJECT

public:
    using Completion = std::function<void(std::shared_ptr<AssetImport> import)>;

    static constexpr double kDashLength = 5;
    static constexpr double kDashPhaseEnd = 10;
    static constexpr double kDashPeriod = 0.75;
    static constexpr double kCornerRadius = 3;
    static const QColor kOutlineColor;  // 255, 97, 97

    ReplaceDropController();

    // Covers `parent` (pinned to its edges) and fades in; `completion` replaces any
    // earlier one.
    void show(QWidget* parent, Completion completion);
    // Hands `import` to the completion (once), then closes.
    void finish(std::shared_ptr<AssetImport> import);
    // Closes without calling the completion.
    void cancel();
    // The paste command: the import of what `pasteboard` holds.
    void paste(const Pasteboard& pasteboard);
    // Opens the file chooser ("Import Assets", one file; "Choose").
    void chooseFiles();

    void setDropZoneAnimating(bool animating);
    bool isDropZoneAnimating() const;
    // The outline's dash phase, 0 to 10 while marching.
    double dashPhase() const { return dashPhase_; }
    QWidget* dropZone() const { return dropZone_; }
    VQButton* chooseFilesButton() const { return chooseFilesButton_; }
    VQButton* cancelButton() const { return cancelButton_; }
    QFileDialog* chooser() const { return chooser_; }
    bool isClosed() const { return closed_; }

    bool draggingEntered(QDragEnterEvent& event) override;
    bool draggingUpdated(QDragMoveEvent& event) override;
    void draggingExited() override;
    void draggingEnded() override;
    bool performDragOperation(QDropEvent& event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void close();

    QWidget* dropZone_;
    VQButton* chooseFilesButton_;
    VQButton* cancelButton_;
    QVariantAnimation* march_;
    QPointer<QFileDialog> chooser_;
    Completion completion_;
    double dashPhase_ = 0;
    bool closed_ = false;
};

}  // namespace plimo::app
