// The grid card of a text style or a bare font: the style's name (none for a bare
// font), a sample sentence in the font, and an info bar telling whether the font
// is installed here, with an "Install" button while it is missing and a summary of
// the style (font name and size). The status button's menu installs the font, or
// uninstalls it when Plimo installed it.
//
// Configuring queues the asset's download when its file is missing and watches the
// asset, so the card turns from "Loading..." to its real state when the file lands.
// After installing or uninstalling, the state is read again from fontconfig: a
// failure keeps the state the folder really has and shows the error in a toast.
// A click on the card reaches the grid (selection); its buttons keep their own.
// GUI thread only.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <memory>
#include <optional>

#include "PlimoCore/Models/Content/FontDescription.hpp"
#include "PlimoCore/Models/Content/TextStyle.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleStatus.hpp"

class QLabel;
class QMenu;
class QTextDocument;

namespace plimo {
class Asset;
class Item;
}  // namespace plimo

namespace plimo::app {

class CellDelegate;
class CellObjectWatch;
class VQButton;
class VQImageView;
class VQLabel;

class TextStyleCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "TextStyleCell";
    static constexpr int kInfoBarHeight = 36;
    static constexpr int kTitleHeight = 16;
    static constexpr int kCardInset = 12;
    static constexpr int kSampleInset = 10;
    static constexpr int kSelectionWidth = 2;

    explicit TextStyleCell(QObject* parent = nullptr);
    ~TextStyleCell() override;

    static void registerIn(CellDelegate& delegate);
    // The sample sentence in `asset`'s style, without margins; "Error" in the
    // system font when the asset gives no preview (or is gone).
    static std::unique_ptr<QTextDocument> sampleDocument(const std::shared_ptr<Asset>& asset);

    // Shows `item`'s asset (an item without one changes nothing), queueing its
    // download when the file is missing and a session is open.
    void configure(const std::shared_ptr<Item>& item, bool canEdit);
    // Reads the asset again: title, sample, status, summary and info bar.
    void refresh();

    // Installs the font when it is missing, then reads the state again.
    void installSelected();
    // The status button's menu for the state read now: "Install Font", "Uninstall
    // Font", or the disabled "System Font" explanation; none for the other states.
    std::unique_ptr<QMenu> makeInstallMenu();
    void showInstallMenu();

    TextStyleStatus installStatus() const { return installStatus_; }
    bool canEdit() const { return canEdit_; }
    std::shared_ptr<Asset> asset() const { return asset_; }
    QLabel* titleLabel() const;
    // The texts of the info bar's items from the left (status, "Install", summary).
    QStringList toolbarTexts() const;
    const QTextDocument* sample() const { return sample_.get(); }
    Toolbar* toolbar() const { return toolbar_; }
    VQButton* installButton() const { return installButton_; }
    VQButton* statusButton() const { return statusButton_; }

    // The picture a drag of the cell shows: the card with its sample and info bar at
    // `ratio` device pixels per point, without the selection ring (none before the
    // card has a size).
    QPixmap dragImage(double ratio) const;

    // The height of the sample laid out `width` wide.
    double sampleHeight(double width) const;
    // Where the sample is drawn, in the cell's coordinates.
    QRectF sampleFrame() const;
    // The preview hides the sample while its copy zooms from or to the card.
    void setSampleHidden(bool hidden);
    bool isSampleHidden() const { return sampleHidden_; }

    void prepareForReuse() override;
    void applyLayoutAttributes(const QRect& frame, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    QString accessibleName() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CellObjectWatch;

    void assetDidChange();
    void stopObserving();
    void updateTitle();
    void updateSampleText();
    void updateInstallStatus();
    void updateToolbar();
    void layoutCard();
    void drawCard(QPainter& painter);
    void setSampleWidth(double width) const;
    // Runs an install or uninstall, then reads the state again; a failure shows its
    // message in a toast over the grid.
    void changeInstallation(bool install);

    std::shared_ptr<Asset> asset_;
    std::shared_ptr<CellObjectWatch> observer_;
    bool canEdit_ = false;
    std::optional<TextStyle> textStyle_;
    std::optional<FontDescription> fontDescription_;
    TextStyleStatus installStatus_ = TextStyleStatus::downloading;
    std::optional<QString> styleString_;
    std::unique_ptr<QTextDocument> sample_;
    bool sampleHidden_ = false;

    QLabel* titleLabel_;
    Toolbar* toolbar_;
    std::shared_ptr<Toolbar::Item> imageItem_;
    std::shared_ptr<Toolbar::Item> statusItem_;
    std::shared_ptr<Toolbar::Item> installItem_;
    std::shared_ptr<Toolbar::Item> styleItem_;
    VQImageView* imageView_;
    VQButton* statusButton_;
    VQButton* installButton_;
    VQLabel* styleLabel_;
    const QObject* filteredView_ = nullptr;
};

}  // namespace plimo::app
