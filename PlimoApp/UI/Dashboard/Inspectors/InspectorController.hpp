// The inspector column at a content page's right edge. It follows the page's
// ItemSelection and shows one panel: the asset inspector for exactly one selected
// asset (notes and headings beside it do not count), the multi-asset inspector for
// several, the member inspector when the members page hands it one, or the
// centred "Nothing to inspect".
//
// Panels are made on first use, kept for the column's life and reconfigured in
// place when the same kind is chosen again (scroll position and child widgets
// stay). The column is the delegate of the selection it follows; the page owns
// that selection and outlives the column. GUI thread only.
#pragma once

#include <QPointer>

#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorPanel.hpp"

class QLabel;

namespace plimo::app {

class ItemInspector;

class InspectorController : public VQBorderView, public ItemSelectionDelegate {
    Q_OBJECT

public:
    explicit InspectorController(QWidget* parent = nullptr);
    ~InspectorController() override;

    // The selection followed; setting one refreshes the column from it at once,
    // none empties the column.
    ItemSelection* selection() const { return selection_; }
    void setSelection(ItemSelection* selection);
    void itemSelectionDidChange(ItemSelection& selection) override;

    // Shows `panel` (none: the empty text); false when it was shown already.
    bool show(InspectorPanel* panel);
    using VQBorderView::show;
    InspectorPanel* currentController() const { return current_; }

    // The panels, made on first use.
    ItemInspector* itemVC();
    // The panels of several assets and of a member, made on first use; none while
    // the application has no such panel.
    InspectorPanel* multiItemVC();
    InspectorPanel* scopeMemberVC();

    QLabel* emptyLabel() const { return emptyLabel_; }
    QWidget* contentView() const { return contentView_; }
    // Shows `title` in place of the empty text while no panel shows (the members
    // page's choice until its panel exists); an empty title restores the empty text.
    void showSubject(const QString& title);
    QString subject() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void removeCurrent();
    // Make the panels once; the column owns them.
    InspectorPanel* makeMultiItemVC();
    InspectorPanel* makeScopeMemberVC();

    QWidget* contentView_;
    QLabel* emptyLabel_;
    ItemInspector* itemVC_ = nullptr;
    InspectorPanel* multiItemVC_ = nullptr;
    InspectorPanel* scopeMemberVC_ = nullptr;
    QPointer<InspectorPanel> current_;
    QPointer<ItemSelection> selection_;
};

}  // namespace plimo::app
