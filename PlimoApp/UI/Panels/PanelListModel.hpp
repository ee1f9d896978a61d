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

class ImageLoading;

struct PanelRow {
    enum class Kind { entry, newKit, empty };
    Kind kind = Kind::entry;
    QString title;
    QImage image;
    bool marked = false;
    QString imageURL;  // a picture to load in place of `image`; empty: none
};

class PanelListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kindRole = Qt::UserRole + 40;    // int of PanelRow::Kind
    static constexpr int markedRole = Qt::UserRole + 41;  // bool

    explicit PanelListModel(QObject* parent = nullptr);

    // Replaces the rows; pictures still loading for the old rows are dropped.
    void setRows(std::vector<PanelRow> rows);
    // Loads the rows' pictures by address from `loader`; each row shows its own
    // image until its picture arrives, and keeps it when the load fails.
    void loadImages(ImageLoading& loader);
    const std::vector<PanelRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<PanelRow> rows_;
    unsigned generation_ = 0;  // counts setRows(), so a late picture lands in no other row
};

}  // namespace plimo::app
