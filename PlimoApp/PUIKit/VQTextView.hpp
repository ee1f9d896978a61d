// A multi-line text view that shows a grey placeholder while it holds no text,
// also while it has keyboard focus. The placeholder is drawn in the view's font.
// GUI thread only.
#pragma once

#include <QColor>
#include <QPlainTextEdit>

namespace plimo::app {

class VQTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit VQTextView(QWidget* parent = nullptr);

    QString placeholder() const { return placeholderText(); }
    void setPlaceholder(const QString& placeholder);
    QColor placeholderColor() const { return placeholderColor_; }  // light grey at first
    void setPlaceholderColor(const QColor& color);

    // True while the placeholder shows (the text is empty and there is one).
    bool showsPlaceholder() const;
    // How often the placeholder was rebuilt; setting the same font again does not.
    int placeholderRebuilds() const { return rebuilds_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void updatePlaceholder();

    QColor placeholderColor_ = Qt::lightGray;
    QFont lastFont_;
    int rebuilds_ = 0;
};

}  // namespace plimo::app
