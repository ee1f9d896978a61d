// The plug-in's flat button: its own background, title colour and image, each
// with a hover variant, rounded corners and room around the title. Hover comes
// from enter and leave events, which a disabled button ignores: one disabled
// under the pointer stays hovered until reset(). A button with an alternate
// title shows it under the pointer and no title otherwise.
#pragma once

#include <QAbstractButton>
#include <optional>
#include <string>

namespace skp {

class SKPButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SKPButton(const QString& title = QString(), QWidget* parent = nullptr);

    void setBackgroundColor(std::optional<QColor> color);
    void setHoverBackgroundColor(std::optional<QColor> color);
    void setTitleColor(std::optional<QColor> color);
    void setHoverTitleColor(std::optional<QColor> color);
    // The image after the title ("" for none) and the one shown while hovered.
    void setImageName(std::string name);
    void setAlternateImageName(std::string name);
    // Shown while hovered, with no title otherwise; the button is as wide as the
    // wider of its two titles.
    void setAlternateTitle(const QString& title);
    void setTitlePadding(int padding);
    void setCornerRadius(int radius) { cornerRadius_ = radius; }

    const std::optional<QColor>& backgroundColor() const { return backgroundColor_; }
    const std::optional<QColor>& titleColor() const { return titleColor_; }
    const std::string& imageName() const { return imageName_; }
    bool hovered() const { return hovered_; }
    // The text shown now: with an alternate title, that title while hovered and
    // none otherwise; without one, the title.
    QString shownTitle() const;
    // The colours and image shown now.
    std::optional<QColor> shownBackground() const;
    QColor shownTitleColor() const;
    // Clears the hover state.
    void reset();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    std::optional<QColor> backgroundColor_;
    std::optional<QColor> hoverBackgroundColor_;
    std::optional<QColor> titleColor_;
    std::optional<QColor> hoverTitleColor_;
    std::string imageName_;
    std::string alternateImageName_;
    QString alternateTitle_;
    int titlePadding_ = 6;
    int cornerRadius_ = 3;
    bool hovered_ = false;
};

}  // namespace skp
