/*
 * Shows a list of suggestions in a panel below the input field and reports the chosen row to the
 * delegate. reloadSuggestions() puts the typed text in section 0 and the owner's sections after
 * it, applySuggestions() hands them to the list model, and placePanel() fits the panel to the
 * result. The panel is a child of a container or the window, not of the field, so an event filter
 * keeps it aligned. Focus shows and hides it, and keys move the selection while the field keeps
 * the focus.
 */
#include "PlimoApp/PUIKit/VQSuggestionField.hpp"

#include <QEvent>

#include "PlimoApp/PUIKit/ListCell.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"

namespace plimo::app {

// The panel starts without a parent, as its host is looked up only when suggestions are shown;
// setSuggestionsHidden() attaches it.
VQSuggestionField::VQSuggestionField(const QFont& font, int height, QWidget* parent)
    : InputField(font, height, parent),
      panel_(new VQView()),
      list_(new SectionListView(panel_)),
      model_(new SectionListModel(kRowHeight, this)),
      cell_(new ListCell(this)) {
    panel_->setBorderColor(style::fillColor());
    panel_->setBorderWidth(1);
    panel_->setBackgroundColor(Qt::white);
    panel_->setCornerRadius(style::defaultCornerRadius);
    panel_->hide();

    cell_->setHighlightedBackgroundColor(style::lightFillColor());
    cell_->setSelectedBackgroundColor(style::lightFillColor());
    cell_->setSeparatorWidth(1);
    // A line between rows, none under the last row of a section (the grey band follows).
    cell_->separatorStyleFor = [](const QModelIndex& index) {
        return index.data(SectionListModel::lastInSectionRole).toBool() ? SeparatorStyle{SeparatorStyle::Kind::none}
                                                                        : SeparatorStyle{};
    };
    list_->setSectionModel(model_);
    list_->setItemDelegate(cell_);
    connect(list_, &SectionListView::rowClicked, this, [this](IndexPath path) { selectSuggestion(path); });
    applySuggestions();
}

// The panel is never a child of this field, so the field has to delete it. If it is already gone
// the pointer is null, and deleting null does nothing.
VQSuggestionField::~VQSuggestionField() { delete panel_.data(); }

void VQSuggestionField::reloadSuggestions() {
    // Section 0 is reserved for the typed text and exists even when that is blank, because
    // textDidChange() writes to it by index.
    SuggestionSections sections(1);
    if (const QString typed = text().trimmed(); !typed.isEmpty()) {
        sections[0].push_back({typed, typed});
    }
    for (const std::vector<Suggestion>& section : ownerSuggestions_) {
        // Empty owner sections are dropped, so an IndexPath counts in suggestions_ and not in the
        // owner's list: of the sections A, empty and B, B ends up as section 2.
        if (!section.empty()) {
            sections.push_back(section);
        }
    }
    suggestions_ = std::move(sections);
    reloadSuggestionList();
}

void VQSuggestionField::applySuggestions() {
    std::vector<ListSection> sections;
    for (std::size_t index = 0; index < suggestions_.size(); ++index) {
        ListSection section;
        // The header serves as the gap between sections, so the first section and empty ones get
        // none.
        section.headerHeight = index > 0 && !suggestions_[index].empty() ? kGapHeight : 0;
        for (const Suggestion& suggestion : suggestions_[index]) {
            section.items.push_back({suggestion.displayString, {}, {}, suggestion.value});
        }
        sections.push_back(std::move(section));
    }
    model_->setSections(std::move(sections));
    // The number of rows decides the panel's height, so it is placed again after each model
    // change.
    if (panel_) {
        placePanel();
    }
}

void VQSuggestionField::reloadSuggestionList() {
    applySuggestions();
    list_->setIgnoreNextHighlight(true);
    list_->clearSelection();
    // Preselects the typed text, so return picks it unless the user moves on. With section 0 empty
    // no row is preselected, even if the owner supplied suggestions.
    list_->selectIndexPath(model_->itemCount(0) > 0 ? std::optional<IndexPath>(IndexPath{0, 0}) : std::nullopt);
}

void VQSuggestionField::setSuggestionsHidden(bool hidden) {
    if (!panel_) {
        return;
    }
    if (hidden) {
        panel_->hide();
        return;
    }
    QWidget* host = containerView_ ? containerView_.data() : window();
    // A field without a parent is its own window, and the panel cannot be hung inside the field.
    if (!host || host == this) {
        return;
    }
    if (panel_->parentWidget() != host) {
        panel_->setParent(host);
    }
    // Follows setParent(), because placePanel() works out the position relative to the panel's
    // parent. Changing the parent also hides a widget, so show() has to come after it.
    watchHost(host);
    placePanel();
    panel_->show();
    panel_->raise();
}

void VQSuggestionField::watchHost(QWidget* host) {
    if (watchedHost_ == host) {
        return;
    }
    // The former host must stop reporting here, or its moves and resizes would keep arriving after
    // the panel has left it.
    if (watchedHost_) {
        watchedHost_->removeEventFilter(this);
    }
    watchedHost_ = host;
    host->installEventFilter(this);
    // The field filters its own events too, so its moves and resizes reach eventFilter(). Qt does
    // not register the same filter twice, so repeating this for another host is harmless.
    installEventFilter(this);
}

void VQSuggestionField::placePanel() {
    QWidget* host = panel_ ? panel_->parentWidget() : nullptr;
    if (!host) {
        return;
    }
    // mapTo() requires the host to be an ancestor of this field, so containerView_ has to be one.
    const QPoint bottomLeft = mapTo(host, QPoint(0, height()));
    // The list sits inside the panel's 1-pixel border.
    panel_->setGeometry(bottomLeft.x(), bottomLeft.y(), width(), list_->contentHeight() + 2);
    // For a field 200 wide and a list 90 high, the panel is 200 × 92 and the list 198 × 90 at (1,
    // 1).
    list_->setGeometry(1, 1, width() - 2, list_->contentHeight());
}

void VQSuggestionField::selectSuggestion(const IndexPath& path) {
    if (path.section < 0 || path.section >= static_cast<int>(suggestions_.size()) || path.item < 0 ||
        path.item >= static_cast<int>(suggestions_[static_cast<std::size_t>(path.section)].size())) {
        return;
    }
    // A delegate that is missing or does not implement the suggestion interface gives null here,
    // and the choice is then not reported.
    if (auto* owner = dynamic_cast<VQSuggestionFieldDelegate*>(delegate())) {
        owner->suggestionFieldDidSelectSuggestion(this, path);
    }
}

void VQSuggestionField::cancelButtonSelected() {
    // Comes first because reloadSuggestions() reads the field's text afterwards.
    InputField::cancelButtonSelected();
    ownerSuggestions_.clear();
    reloadSuggestions();
}

void VQSuggestionField::textDidChange(const QString& text) {
    if (const QString typed = text.trimmed(); !typed.isEmpty()) {
        // Only the typed row is replaced while typing; the owner's sections stay until
        // reloadSuggestions() runs.
        suggestions_[0] = {{typed, typed}};
        reloadSuggestionList();
    }
    InputField::textDidChange(text);
}

bool VQSuggestionField::doCommand(KeyCommand command) {
    switch (command) {
    case KeyCommand::down: list_->moveSelection(true); return true;
    case KeyCommand::up: {
        // Comparing the selection before and after tells whether there was a row to move up to.
        const std::optional<IndexPath> before = list_->selectedIndexPath();
        list_->moveSelection(false);
        const std::optional<IndexPath> after = list_->selectedIndexPath();
        if (after && (!before || *after != *before)) {
            return true;
        }
        // At the top (or with nothing selected): wrap to the last row of the last section.
        const int last = static_cast<int>(suggestions_.size()) - 1;
        // With sections of 1, 2 and 2 rows, going up from the first row selects section 2, item 1.
        // If the last section is empty the selection stays as it is.
        if (const int rows = model_->itemCount(last); rows > 0) {
            list_->selectIndexPath(IndexPath{last, rows - 1});
        }
        return true;
    }
    case KeyCommand::tab:
    case KeyCommand::returnKey:
        // Both keys are consumed even when nothing is selected.
        if (const std::optional<IndexPath> selected = list_->selectedIndexPath()) {
            selectSuggestion(*selected);
        }
        return true;
    default: return InputField::doCommand(command);
    }
}

void VQSuggestionField::focusChanged(bool focused) {
    setSuggestionsHidden(!focused);
    InputField::focusChanged(focused);
}

bool VQSuggestionField::eventFilter(QObject* watched, QEvent* event) {
    // Placing the panel is a side effect only; the event still goes on to the base class, which
    // decides the result.
    if ((watched == this || watched == watchedHost_) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placePanel();
    }
    return InputField::eventFilter(watched, event);
}

}  // namespace plimo::app
