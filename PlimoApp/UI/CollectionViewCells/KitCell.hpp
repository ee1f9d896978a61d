// The card of one kit in a space's kits list, 220 × 220: the cover, the name (red
// while the kit carries a sync error), "by" and the creator of a kit from the
// store, "N users", a star that marks the kit as a favourite and an options button
// that asks the page for the kit's menu.
//
// The card observes its kit's name, member count, favourite flag and media and
// refreshes on each change; it holds the kit weakly, so a deleted kit leaves the
// card as it was and its star does nothing. A cover that arrives after the card
// was given another kit is dropped. The selected card has a 2-point border in the
// theme's primary colour, which follows theme changes. A widget cell; GUI thread only.
#pragma once

#include <QColor>
#include <memory>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/Themable.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QLabel;

namespace plimo {
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class CellDelegate;
class ImageLoading;
class KitCell;
class VQButton;
class VQImageView;
class VQView;

class KitCellDelegate {
public:
    virtual ~KitCellDelegate() = default;
    virtual void kitCell(KitCell& cell, VQButton& optionsButton) = 0;
};

class KitCell : public CollectionWidgetCell, public Themable {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "KitCell";
    static constexpr int kSize = 220;
    // The keys of the kit whose changes refresh the card.
    static const std::vector<std::string>& observedKeys();

    explicit KitCell(QObject* parent = nullptr);
    ~KitCell() override;

    // Registers the cell with `delegate` under "KitCell"; covers load through
    // `images` (none: the shared image store).
    static void registerIn(CellDelegate& delegate, ImageLoading* images = nullptr);

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }

    std::shared_ptr<ScopeKit> kit() const { return kit_.lock(); }
    // Shows `kit` and follows its changes; the previous kit is no longer observed.
    void setKit(const std::shared_ptr<ScopeKit>& kit);
    // Fills the card from the kit; nothing once the kit is gone.
    void refresh();

    void setImageSource(ImageLoading* images);

    void setSelected(bool selected, bool animated) override;
    void prepareForReuse() override;
    void applyTheme(const PlimoTheme& theme) override;
    QString accessibleName() const override;

    VQImageView* imageView() const { return imageView_; }
    VQView* borderView() const { return borderView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }
    QLabel* statsLabel() const { return statsLabel_; }
    VQButton* favoriteButton() const { return favoriteButton_; }
    VQButton* optionsButton() const { return optionsButton_; }
    QColor accentColor() const { return accentColor_; }

protected:
    // Hands the card's clicks, double clicks and menu requests to the grid.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Watch;

    void layoutContent();
    void favoriteButtonSelected();
    void optionsButtonSelected();
    void stopWatching();
    void updateBorder();

    VQView* borderView_;
    VQView* contentView_;
    VQImageView* imageView_;
    QLabel* titleLabel_;
    QLabel* detailLabel_;
    QLabel* statsLabel_;
    VQButton* favoriteButton_;
    VQButton* optionsButton_;
    WeakDelegate<KitCellDelegate> delegate_;
    std::weak_ptr<ScopeKit> kit_;
    std::shared_ptr<Watch> watch_;  // a new one per kit, so a rebound card never hears the old kit
    QColor accentColor_;
    const QObject* filteredView_ = nullptr;  // the card's widget, whose events go to the grid
};

}  // namespace plimo::app
