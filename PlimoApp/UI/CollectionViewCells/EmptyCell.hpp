// The cell a page shows in place of content when there is nothing to show: an
// optional illustration, a title, a message, a detail line and a primary button
// whose click goes to the delegate. configure() decides which parts show and how
// far the button sits below the text (30 points after a message, 16 without one).
// A widget cell; GUI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QLabel;
class QSpacerItem;

namespace plimo::app {

class CellDelegate;
class EmptyCell;
class VQButton;

class EmptyCellDelegate {
public:
    virtual ~EmptyCellDelegate() = default;
    virtual void emptyCell(EmptyCell& cell, VQButton& primaryButton) = 0;
};

class EmptyCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "EmptyCell";
    static constexpr int kButtonTopAfterMessage = 30;
    static constexpr int kButtonTopWithoutMessage = 16;

    explicit EmptyCell(QObject* parent = nullptr);

    // Registers the cell with `delegate` under "EmptyCell".
    static void registerIn(CellDelegate& delegate);

    // Shows `image` (hidden when null), the title, the message (hidden only when
    // none; an empty message keeps its line) and the detail trimmed (hidden when
    // none or blank).
    void configure(const QImage& image, const QString& title, const std::optional<QString>& message,
                   const std::optional<QString>& detail);
    // Shows the primary button with `title`; none hides it and clears its title.
    void setButtonTitle(const std::optional<QString>& title);

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    QLabel* imageView() const { return imageView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* messageLabel() const { return messageLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }
    VQButton* primaryButton() const { return primaryButton_; }
    // The space between the text and the button.
    int primaryButtonTop() const { return primaryButtonTop_; }

private:
    void primaryButtonSelected();
    void layoutContent();

    QLabel* imageView_;
    QLabel* titleLabel_;
    QLabel* messageLabel_;
    QLabel* detailLabel_;
    VQButton* primaryButton_;
    int primaryButtonTop_ = kButtonTopWithoutMessage;
    WeakDelegate<EmptyCellDelegate> delegate_;
};

}  // namespace plimo::app
