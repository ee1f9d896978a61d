// Places the children of one widget by per-child, per-axis rules: an edge pinned
// at an inset from the parent's edge, a centre offset, a fixed or minimum size.
// No solver: each axis of each child is worked out on its own, whenever the parent
// is resized or a rule's constant changes. Children without rules keep their place.
//
// Rule per axis (x shown; y alike): the width is the parent's width less both
// insets when both edges are pinned, else the fixed width, else the size hint;
// never below the minimum. x is the leading inset when pinned, else the parent's
// width less the trailing inset and the width, else centred less the centre offset
// (a positive offset moves the child left/up), else the child's own x.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace plimo::app {

// One rule's number, which callers may keep to change or animate later. Its
// `constant` is the constant of the equation the rule stands for, so its sign
// follows that equation (see LayoutHelpers).
class PinConstraint : public QObject {
    Q_OBJECT
    Q_PROPERTY(double constant READ constant WRITE setConstant)

public:
    enum class Attribute { left, right, top, bottom, centerX, centerY, width, height, minWidth, minHeight };

    PinConstraint(QWidget* view, Attribute attribute, double constant, double sign);

    Attribute attribute() const { return attribute_; }
    QWidget* view() const { return view_; }
    double constant() const { return constant_; }
    void setConstant(double constant);
    // The inset or offset the rule places by: the constant times the equation's sign.
    double value() const { return constant_ * sign_; }

private:
    QPointer<QWidget> view_;
    Attribute attribute_;
    double constant_;
    double sign_;
};

class PinLayout : public QObject {
    Q_OBJECT

public:
    // The layout of `parent`, made on first use (a child object of the parent).
    static PinLayout& of(QWidget* parent);

    // Adds a rule for `child` (a child of the layout's parent) and lays out again.
    // A new rule replaces an older one for the same child and attribute.
    PinConstraint* add(QWidget* child, PinConstraint::Attribute attribute, double constant, double sign = 1);
    // Places every child with rules now.
    void layoutChildren();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PinLayout(QWidget* parent);
    QWidget* parentWidget() const;
    void place(QWidget* child);
};

}  // namespace plimo::app
