// One row of the inspector column: a grey title 60 wide on the left and, on the
// right, one detail view: a read-only field, an editable field with a placeholder,
// or a subtle button that asks the inspector to open a chooser. The cell owns the
// presentation and the editing keys; what a value means is the inspector's,
// reached through InspectorAttrCellDelegate. An edit is committed once, by Return
// or by the focus leaving the field. GUI thread only.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <optional>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QLabel;

namespace plimo::app {

class InspectorAttrCell;
class VQButton;

// An attribute row as the inspector describes it.
struct InspectorAttribute {
    enum class DisplayStyle { input, button };
    QString title;
    DisplayStyle displayStyle = DisplayStyle::input;
    QString value;
    QString placeholder;  // input rows only
};

class InspectorAttrCellDelegate {
public:
    virtual ~InspectorAttrCellDelegate() = default;
    virtual void attributeCellDidSelectButton(InspectorAttrCell& cell, VQButton& button) = 0;
    // Each keystroke, with the field's whole text.
    virtual void attributeCellDidChangeText(InspectorAttrCell& cell, const QString& text) = 0;
    virtual void attributeCellDidEndEditing(InspectorAttrCell& cell, const QString& text) = 0;
    virtual void attributeCellDidBeginEditing(InspectorAttrCell& cell) = 0;
    // Tab in the field: true inserts a tab character (else nothing happens).
    virtual bool attributeCellShouldTab(InspectorAttrCell& cell) = 0;
    // Shift-Tab in the field: true lets the focus move back as usual.
    virtual bool attributeCellShouldBackTab(InspectorAttrCell& cell) = 0;
};

// The value field: hands Tab, Shift-Tab, Return and focus changes to its cell.
class InspectorAttrField : public QLineEdit {
    Q_OBJECT

public:
    InspectorAttrField(InspectorAttrCell& cell, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPointer<InspectorAttrCell> cell_;
};

class InspectorAttrCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "InspectorAttrCell";
    static constexpr int kSideInset = 12;
    static constexpr int kTitleWidth = 60;
    static constexpr int kTitleGap = 4;
    static constexpr int kDetailHeight = 17;

    explicit InspectorAttrCell(QObject* parent = nullptr);
    ~InspectorAttrCell() override;

    static void registerIn(CellDelegate& delegate);

    // A read-only row: the value, or "..." without one.
    void configure(const QString& title, const std::optional<QString>& value);
    void configure(const InspectorAttribute& attribute, bool editable);
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    // Puts `view` alone in the detail container (nothing when it is there already).
    void showDetail(QWidget* view);
    // Commits the field's text to the delegate and hands the focus back to the grid.
    void endEditing();

    QLabel* titleLabel() const { return titleLabel_; }
    QWidget* detailContainer() const { return detailContainer_; }
    // Made on first use.
    InspectorAttrField* inputField();
    VQButton* button();
    bool isEditing() const { return editing_; }

    // The field's keys; true when the cell handled the key.
    bool handleFieldKey(QKeyEvent& event);
    void fieldBeganEditing();
    void fieldEndedEditing();

    void prepareForReuse() override;

private:
    friend class InspectorAttrField;

    void showReadOnlyValue(const QString& text);
    void layoutRow();

    QLabel* titleLabel_;
    QWidget* detailContainer_;
    InspectorAttrField* inputField_ = nullptr;
    VQButton* button_ = nullptr;
    WeakDelegate<InspectorAttrCellDelegate> delegate_;
    bool editing_ = false;
};

}  // namespace plimo::app
