// The title row above an inspector section: the title upper-cased in bold
// 10-pixel type with letter spacing 1.2, elided at its end, and an optional button
// at the right end (an options mark; 12 in from the edge, just outside the edge
// while unused).
//
// While the header has a button or a hover colour it follows the pointer: the
// title takes the hover colour while the pointer is over the header, and the
// button lights while the pointer is over it. Reuse hides the button; the button
// flag, the colours and the hover state stay. A widget cell; GUI thread only.
#pragma once

#include <QColor>
#include <optional>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QLabel;

namespace plimo::app {

class InspectorSectionHeader;
class VQButton;

class InspectorSectionHeaderDelegate {
public:
    virtual ~InspectorSectionHeaderDelegate() = default;
    virtual void sectionHeaderDidSelectButton(InspectorSectionHeader& header) = 0;
};

class InspectorSectionHeader : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "InspectorSectionHeader";
    static constexpr int kSideInset = 12;
    static constexpr int kButtonInset = 12;
    static constexpr double kLetterSpacing = 1.2;

    explicit InspectorSectionHeader(QObject* parent = nullptr);
    ~InspectorSectionHeader() override;

    void setTitle(const QString& title);
    // The title as given (before upper-casing and eliding).
    const QString& title() const { return title_; }
    QLabel* titleLabel() const { return titleLabel_; }
    VQButton* button() const { return button_; }

    bool hasButton() const { return hasButton_; }
    void setHasButton(bool hasButton);
    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor& color);
    std::optional<QColor> hoveredTitleColor() const { return hoveredTitleColor_; }
    void setHoveredTitleColor(std::optional<QColor> color);
    bool isHovered() const { return hovered_; }
    // The colour the title is drawn in now.
    QColor shownTitleColor() const;
    // Whether the header follows the pointer (it has a button or a hover colour).
    bool tracksPointer() const;
    // How often the pointer tracking was set up again; a changed button flag does it.
    int trackingUpdates() const { return trackingUpdates_; }

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    void prepareForReuse() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The view as the event filter compares it: no cast of a view being destroyed.
    const QObject* filteredView_ = nullptr;

    void layoutHeader();
    void renderTitle();
    void setHovered(bool hovered);
    void updateTracking();

    QLabel* titleLabel_;
    VQButton* button_;
    WeakDelegate<InspectorSectionHeaderDelegate> delegate_;
    QString title_;
    bool hasButton_ = false;
    QColor titleColor_;
    std::optional<QColor> hoveredTitleColor_;
    bool hovered_ = false;
    int trackingUpdates_ = 0;
};

}  // namespace plimo::app
