// The rows of the panels' small lists (spaces, kits, sections): a title, an image
// and whether the row is the owner's current choice ("marked"), with a kind that
// tells a real entry from the list's extra rows. The owner replaces the rows whole;
// the row's object lives with the owner, the model only names it by index.
// GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QString>
#include <vector>

namespace plimo::app {

struct PanelRow {
    enum class Kind { entry, newKit, empty };
    Kind kind = Kind::entry;
    QString title;
    QImage image;
    bool marked = false;
};

class PanelListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kindRole = Qt::UserRole + 40;    // int of PanelRow::Kind
    static constexpr int markedRole = Qt::UserRole + 41;  // bool

    explicit PanelListModel(QObject* parent = nullptr);

    void setRows(std::vector<PanelRow> rows);
    const std::vector<PanelRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<PanelRow> rows_;
};

}  // namespace plimo::app
