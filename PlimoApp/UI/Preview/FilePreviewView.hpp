// A file shown as the framework can draw it, never taking the keyboard: SVG, PDF
// (first page) and EPS as the image store's preview at the view's pixel size, drawn
// again 150 ms after a resize stops so vectors stay sharp; a GIF playing from its
// file (refused beyond the raster size limits); a text file (text/*) as the first
// 256 KB of its text, read-only; anything else the file type's icon with the name
// and size. GUI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>

class QMovie;
class QPlainTextEdit;
class QTimer;

namespace plimo {
class Asset;
}

namespace plimo::app {

// What a file preview shows: the file and its title.
struct PreviewItem {
    std::filesystem::path file;
    QString title;
};

class FilePreviewView : public QWidget {
    Q_OBJECT

public:
    enum class Mode { none, picture, movie, text, icon };
    static constexpr qint64 kMaxTextBytes = 256 * 1024;
    static constexpr int kRedrawDelayMilliseconds = 150;

    explicit FilePreviewView(QWidget* parent = nullptr);
    ~FilePreviewView() override;

    // Shows `item` of `asset` (the asset gives the preview picture); none empties it.
    void setPreviewItem(const std::shared_ptr<Asset>& asset, const std::optional<PreviewItem>& item);
    Mode mode() const { return mode_; }
    const QImage& picture() const { return picture_; }
    QMovie* movie() const { return movie_; }
    QPlainTextEdit* textView() const { return text_; }
    QString caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clear();
    void loadPicture();

    Mode mode_ = Mode::none;
    std::weak_ptr<Asset> asset_;
    std::optional<PreviewItem> item_;
    QImage picture_;
    QMovie* movie_ = nullptr;
    QPlainTextEdit* text_;
    QTimer* redraw_;
    QString caption_;
    unsigned generation_ = 0;
};

}  // namespace plimo::app
