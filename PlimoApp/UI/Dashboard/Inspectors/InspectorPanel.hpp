// The base of the inspector column's panels (one asset, several assets, a space
// member): a widget filled by one InspectorListView on a clear background, single
// selection, one column, column spacing 1, no section insets, whose data source
// and delegate are the panel itself. A subclass registers its cells, answers the
// list's questions and keeps its own sections. GUI thread only.
#pragma once

#include <QWidget>

#include "PlimoApp/UI/Dashboard/Inspectors/InspectorListView.hpp"

namespace plimo::app {

class ItemSelection;

class InspectorPanel : public QWidget, public InspectorListDataSource, public InspectorListDelegate {
    Q_OBJECT

public:
    explicit InspectorPanel(QWidget* parent = nullptr);
    ~InspectorPanel() override;

    InspectorListView* listView() const { return list_; }

    // For a panel of several assets: follows `selection` (the page's own object,
    // kept, never copied), rebuilds its sections and answers whether it has any to
    // show. The base shows nothing.
    virtual bool updateFromSelection(ItemSelection&) { return false; }

    // The list's questions; the base shows nothing.
    int numberOfSections(InspectorListView&) override { return 0; }
    int numberOfRows(InspectorListView&, int) override { return 0; }
    CollectionCell* cellForRow(InspectorListView&, IndexPath) override { return nullptr; }
    int rowHeight(InspectorListView&, IndexPath, int) override { return 20; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    InspectorListView* list_;
};

}  // namespace plimo::app
