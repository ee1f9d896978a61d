// The list of the panels' rows: a plain list view whose rows may be kept clear of
// bars laid over its top and bottom (insets). GUI thread only.
#pragma once

#include <QListView>

namespace plimo::app {

class PanelListView : public QListView {
    Q_OBJECT

public:
    explicit PanelListView(QWidget* parent = nullptr);

    void setInsets(int top, int bottom) { setViewportMargins(0, top, 0, bottom); }
};

}  // namespace plimo::app
