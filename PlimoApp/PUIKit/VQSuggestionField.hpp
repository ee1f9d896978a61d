// An input field with a white panel of suggestions hanging below it while its
// text field has the focus. The first section echoes the typed text (trimmed);
// the owner's non-empty sections follow, each after a 5-pixel grey band. Arrow
// keys and the pointer move the selection (Up wraps from the top to the last
// row); Return, Tab or a click picks the selected row, which the delegate hears
// as an index path into suggestions().
//
// The panel is a child of the host (containerView, else the field's window),
// placed in the host's coordinates under the field and kept there when the field
// or the host moves or resizes. GUI thread only.
#pragma once

#include <QPointer>
#include <vector>

#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/SectionListModel.hpp"

namespace plimo::app {

class ListCell;
class SectionListView;
class VQSuggestionField;

// An input field delegate that also hears picks.
class VQSuggestionFieldDelegate : public InputFieldDelegate {
public:
    virtual void suggestionFieldDidSelectSuggestion(VQSuggestionField* field, const IndexPath& path) = 0;
};

// A suggestion: the text a row shows and the owner's value behind it.
struct Suggestion {
    QString displayString;
    QVariant value;
};
using SuggestionSections = std::vector<std::vector<Suggestion>>;

class VQSuggestionField : public InputField {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 36;
    static constexpr int kGapHeight = 5;

    VQSuggestionField(const QFont& font, int height, QWidget* parent = nullptr);
    ~VQSuggestionField() override;

    // The panel's host; none: the field's window.
    void setContainerView(QWidget* container) { containerView_ = container; }
    // The owner's sections, shown after the next reloadSuggestions().
    void setOwnerSuggestions(SuggestionSections sections) { ownerSuggestions_ = std::move(sections); }
    const SuggestionSections& ownerSuggestions() const { return ownerSuggestions_; }
    // What the list shows: section 0 the typed text or nothing, then the owner's
    // non-empty sections. Never empty.
    const SuggestionSections& suggestions() const { return suggestions_; }

    VQView* suggestionContainer() const { return panel_.data(); }
    SectionListView* listView() const { return list_; }

    // Rebuilds suggestions() from the text and the owner's sections, and reloads.
    void reloadSuggestions();
    // Reloads the list and selects its first row.
    void reloadSuggestionList();
    void setSuggestionsHidden(bool hidden);
    // Tells a VQSuggestionFieldDelegate of the pick; a path outside suggestions() does nothing.
    void selectSuggestion(const IndexPath& path);

    void cancelButtonSelected() override;

protected:
    void textDidChange(const QString& text) override;
    bool doCommand(KeyCommand command) override;
    void focusChanged(bool focused) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanel();
    void applySuggestions();
    void watchHost(QWidget* host);

    QPointer<QWidget> containerView_;
    QPointer<QWidget> watchedHost_;
    SuggestionSections ownerSuggestions_;
    SuggestionSections suggestions_{1};
    // The panel has no parent until it is first shown, then belongs to its host
    // (which may destroy it first); it is hidden rather than taken out.
    QPointer<VQView> panel_;
    SectionListView* list_;
    SectionListModel* model_;  // the field's child
    ListCell* cell_;           // the field's child
};

}  // namespace plimo::app
