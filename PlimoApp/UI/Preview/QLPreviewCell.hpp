// The preview cell of SVG, PDF and GIF files: the asset's own file in a
// FilePreviewView sized to the asset's dimensions (one third larger for SVG) and
// centred 25 below the middle, or filling the cell in a direction it is too large
// for (down to 40 above the bottom); an asset without dimensions fills it. While
// the file is not here it says "Downloading...", without an asset "Preview
// unavailable". The transitions carry the grid's thumbnail between the grid and
// the file's place. GUI thread only.
#pragma once

#include <QImage>
#include <QRect>

#include "PlimoApp/UI/Preview/AssetPreviewCell.hpp"

class QLabel;

namespace plimo::app {

class FilePreviewView;

class QLPreviewCell : public AssetPreviewCell {
    Q_OBJECT

public:
    static constexpr double kSVGScale = 1.333;

    // Where the file view goes in a cell of `cell` size for content of
    // `dimensions` at `scale`.
    static QRect previewFrame(const QSizeF& cell, const QSizeF& dimensions, double scale);

    explicit QLPreviewCell(QWidget* parent = nullptr);
    ~QLPreviewCell() override;

    // Always applied, also for the item already shown.
    void configure(const std::shared_ptr<Item>& item) override;
    void updatePreviewSize();

    FilePreviewView* fileView() const { return fileView_; }
    QLabel* messageLabel() const { return label_; }
    double scale() const { return scale_; }
    bool isTransitionLayerShown() const { return transitionShown_; }

    void openingPrepare(const PreviewTransition& transition) override;
    void openingAnimate(const PreviewTransition& transition) override;
    void openingFinish(const PreviewTransition& transition) override;
    void closingPrepare(const PreviewTransition& transition) override;
    void closingAnimate(const PreviewTransition& transition) override;
    void closingFinish(const PreviewTransition& transition) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showMessage(const QString& text);
    QRectF thumbnailTarget() const;

    FilePreviewView* fileView_;
    QLabel* label_;
    double scale_ = 1;
    QImage transitionImage_;
    QRectF transitionFrame_;
    bool transitionShown_ = false;
};

}  // namespace plimo::app
