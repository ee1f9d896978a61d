// A text-link button: a kit button whose title is a ready-made styled text, with
// a second one shown while the pointer hovers. The styled texts carry their own
// colours and fonts, so the button's title colours never touch them. GUI thread only.
#pragma once

#include <QTextDocument>
#include <memory>
#include <optional>

#include "PlimoCore/Utilities/StyledText.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

class AttributedButton : public VQButton {
    Q_OBJECT

public:
    explicit AttributedButton(QWidget* parent = nullptr);
    ~AttributedButton() override;

    const std::optional<StyledText>& attrTitle() const { return attrTitle_; }
    // Shown at once.
    void setAttrTitle(std::optional<StyledText> title);
    const std::optional<StyledText>& attrTitleHover() const { return attrTitleHover_; }
    // Shown from the next change of the hover state on.
    void setAttrTitleHover(std::optional<StyledText> title) { attrTitleHover_ = std::move(title); }

    // The styled text shown now, or none.
    const std::optional<StyledText>& shownTitle() const { return shown_; }

    void setHovered(bool hovered) override;
    QSize sizeHint() const override;

protected:
    // The styled texts keep their own colours.
    void updateTitle() override;
    void paintContent(QPainter& painter) override;

private:
    void show(const std::optional<StyledText>& title);

    std::optional<StyledText> attrTitle_;
    std::optional<StyledText> attrTitleHover_;
    std::optional<StyledText> shown_;
    std::unique_ptr<QTextDocument> document_;
};

}  // namespace plimo::app
