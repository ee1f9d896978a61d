/*
 * Composes the same two-run title twice, differing only in the brightness of the second run, and
 * gives both to a button that swaps them on hover. The click handler looks the configuration up at
 * press time, so nothing is captured when the button is made.
 */
#include "PlimoApp/UI/Shell/MadeByButton.hpp"

#include <array>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/PUIKit/AttributedStringSpecifier.hpp"

namespace plimo::app {
namespace {

StyledText madeByTitle(double makerWhite) {
    const StyledText::Font font = StyledText::Font::system(11, StyledText::FontWeight::bold);
    const StyledText::Color medium{0.6, 0.6, 0.6, 1};
    const StyledText::Color maker{makerWhite, makerWhite, makerWhite, 1};
    StyledText::ParagraphStyle paragraph;
    paragraph.lineBreakMode = StyledText::LineBreakMode::truncatingTail;
    const std::array<AttributedStringSpecifier, 2> runs{
        AttributedStringSpecifier{"Made with \u2665 by ", font, medium, std::nullopt, std::nullopt},
        AttributedStringSpecifier{"Tollwen", font, maker, std::nullopt, std::nullopt},
    };
    return compose(runs, paragraph);
}

}  // namespace

AttributedButton* makeMadeByButton(QWidget* parent) {
    auto* button = new AttributedButton(parent);
    button->setObjectName(QStringLiteral("madeByButton"));
    // At 0.6 the name matches the gray of the words before it, so the line reads as one colour
    // until the hover title replaces it.
    button->setAttrTitle(madeByTitle(0.6));
    button->setAttrTitleHover(madeByTitle(0.16));
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QAbstractButton::clicked, button, [] {
        // A press while there is no configuration does nothing.
        if (const std::shared_ptr<const Config> config = Config::current()) {
            (void)Browser::open(config->wwwURL());  // a failure to open is of no consequence
        }
    });
    return button;
}

}  // namespace plimo::app
