/*
 * Builds the duplicate-or-reference question and presents it as an alert, turning the two answers
 * into the bool passed to the caller's function.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DuplicateOrReferencePrompt.hpp"

#include <QWidget>
#include <string>
#include <utility>

#include "PlimoApp/PUIKit/AlertController.hpp"

namespace plimo::app {

// The line break in the text makes each bullet a paragraph of its own, so the paragraph spacing of
// 8 falls between the bullets and the line spacing of 1 within them. One set of attributes covers
// the whole message.
DuplicateOrReferencePrompt duplicateOrReferencePrompt() {
    StyledText::ParagraphStyle paragraph;
    // One stop, although the bullets are followed by spaces: the head indent alone
    // places the wrapped lines of a bullet.
    paragraph.tabStops = {15};
    paragraph.defaultTabInterval = 8;
    paragraph.headIndent = 10;
    paragraph.paragraphSpacing = 8;
    paragraph.lineSpacing = 1;
    StyledText::Attributes attributes;
    attributes.paragraphStyle = paragraph;
    attributes.foregroundColor = StyledText::Color{0.6, 0.6, 0.6, 1};
    return {QStringLiteral("Do you want to duplicate or reference the copied assets?"),
            StyledText(std::string("• References allow a single asset to exist in multiple kits or sections. Any "
                                   "changes will be reflected in all references.\n• Adding as a duplicate will not "
                                   "link the new asset to the copied asset."),
                       attributes)};
}

AlertController* presentDuplicateOrReferenceAlert(QWidget* host, std::function<void(bool reference)> choose) {
    const DuplicateOrReferencePrompt prompt = duplicateOrReferencePrompt();
    auto* alert = new AlertController(prompt.title, prompt.message);
    alert->setObjectName(QStringLiteral("duplicateOrReferenceAlert"));
    // Cancel gets no handler, so `choose` does not run for it and the caller hears nothing.
    alert->addAction(QStringLiteral("Cancel"), AlertAction::Style::cancel);
    alert->addAction(QStringLiteral("Duplicate"), AlertAction::Style::defaultStyle,
                     [choose](AlertAction&, bool) { choose(false); });
    // The last use of `choose`, so it may be moved. Duplicate's handler must take its copy before
    // this, or it would hold a moved-from function.
    alert->addAction(QStringLiteral("Reference"), AlertAction::Style::primary,
                     [choose = std::move(choose)](AlertAction&, bool) { choose(true); });
    alert->present(host);
    return alert;
}

}  // namespace plimo::app
