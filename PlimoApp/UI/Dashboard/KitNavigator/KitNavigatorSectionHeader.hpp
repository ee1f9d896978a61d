// The header of one section in a kit's navigator column: the section's name
// (trimmed, "Untitled Section" when blank), followed while shown. Two single
// clicks 0.4 to 1.5 seconds apart start renaming it 0.3 seconds after the second,
// if the pointer is still over it; a double click never does. A press that moves 3
// points drags the section (once per press). Return ends the rename and reports
// the text; Escape reports a cancel.
//
// A pending rename is dropped by another press, a drag or a reuse of the header.
// Timing runs on the UI clock. GUI thread only.
#pragma once

#include <QMimeData>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace plimo {
class Section;
}

namespace plimo::app {

class KitNavigatorSectionHeader;

class KitNavigatorSectionHeaderDelegate {
public:
    virtual ~KitNavigatorSectionHeaderDelegate() = default;
    // Whether a click may start renaming.
    virtual bool sectionHeaderShouldBeginEditing(KitNavigatorSectionHeader& header) = 0;
    virtual void sectionHeaderDidEndEditing(KitNavigatorSectionHeader& header, const QString& text) = 0;
    virtual void sectionHeaderDidCancelEditing(KitNavigatorSectionHeader& header) = 0;
    // What a drag of the header carries; none: no drag.
    virtual std::unique_ptr<QMimeData> sectionHeaderDragData(KitNavigatorSectionHeader& header) = 0;
    // The drag that sectionHeaderDragData() started is over (the header may be gone).
    virtual void sectionHeaderDragEnded() {}
};

class KitNavigatorSectionHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 30;
    static constexpr double kRenameWindowStart = 0.4;
    static constexpr double kRenameWindowEnd = 1.5;
    static constexpr double kRenameDelay = 0.3;
    static constexpr double kDragDistance = 3;

    explicit KitNavigatorSectionHeader(QWidget* parent = nullptr);
    ~KitNavigatorSectionHeader() override;

    void setDelegate(KitNavigatorSectionHeaderDelegate* delegate) { delegate_ = delegate; }
    // Shows `section` and follows its name; forgets any pending rename.
    void configure(const std::shared_ptr<Section>& section);
    void prepareForReuse();
    std::shared_ptr<Section> section() const { return section_.lock(); }

    QLineEdit* textField() const { return textField_; }
    bool isEditing() const;
    // Makes the name editable and focused with all of it selected (a menu's rename).
    void startRenaming();
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    // Highlighted while the pointer is over the header (the column ends it when a
    // scroll moves the header away).
    void setHighlighted(bool highlighted);
    // The theme's primary colour for the selected section only, so that one
    // section reads as the one shown; dark grey otherwise.
    QColor shownTextColor() const;
    // A highlighted header that is not selected lies on a light grey ground
    // instead (a drop target's shade wins).
    bool showsHoverFill() const { return highlighted_ && !selected_ && !dropTarget_; }
    // Where the press that may start a drag began, in the header; none without one.
    std::optional<QPoint> pressPosition() const { return start_; }
    // Shaded (white 0.9) while a drop onto its section would be taken.
    bool isDropTarget() const { return dropTarget_; }
    void setDropTarget(bool target);

    // Runs the drag of the header's data; a test replaces it to see what starts.
    std::function<void(std::unique_ptr<QMimeData>)> startDrag;

signals:
    // A press ended on the header without a drag: the section is chosen.
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Watch;
    void showName();
    void updateTextColor();
    void beginRenaming(int generation);
    void endEditing();
    void stopWatching();

    QLineEdit* textField_;
    KitNavigatorSectionHeaderDelegate* delegate_ = nullptr;
    std::weak_ptr<Section> section_;
    std::shared_ptr<Watch> watch_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool dropTarget_ = false;
    std::optional<QPoint> start_;  // where the press began; none: no press
    bool dragging_ = false;
    bool doubleClicked_ = false;
    double lastMouseUp_ = -1e9;
    int renameGeneration_ = 0;
};

}  // namespace plimo::app
