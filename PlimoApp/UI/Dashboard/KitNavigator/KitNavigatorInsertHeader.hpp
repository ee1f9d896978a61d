// The last header of a kit's navigator column: "Add Section..." beside an add
// icon. A click turns it into a field filled with "Untitled Section", selected;
// Return and Tab report the text (Return with true, Tab with false), Escape gives
// the entry up. When editing ends the field empties. GUI thread only.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace plimo::app {

class KitNavigatorInsertHeader;

class KitNavigatorInsertHeaderDelegate {
public:
    virtual ~KitNavigatorInsertHeaderDelegate() = default;
    virtual void insertHeaderDidEnter(KitNavigatorInsertHeader& header, const QString& text, bool returnPressed) = 0;
};

class KitNavigatorInsertHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 30;

    explicit KitNavigatorInsertHeader(QWidget* parent = nullptr);

    void setDelegate(KitNavigatorInsertHeaderDelegate* delegate) { delegate_ = delegate; }
    QLineEdit* textField() const { return textField_; }
    bool isEditing() const;
    // Starts a new entry with the placeholder name selected (as a click does).
    void beginEntry();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endEditing();

    QLabel* imageView_;
    QLineEdit* textField_;
    KitNavigatorInsertHeaderDelegate* delegate_ = nullptr;
};

}  // namespace plimo::app
