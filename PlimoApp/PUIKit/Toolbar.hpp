// A row (or column) of controls laid out from an ordered list of items: the first
// item `leading` from the start edge, `itemSpacing` between items, the last one
// `trailing` from the end edge, each centred across the direction of travel.
// Changes of the fields show at the next reloadItems(), which also takes out
// every other child: item views leave the toolbar, foreign views are un-parented
// (their owners keep them). A flexible space is an ordinary item with spacing on
// both sides that takes the room left over. GUI thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/PUIKit/VQView.hpp"

class QAbstractButton;

namespace plimo::app {

class Toolbar : public VQView {
    Q_OBJECT

public:
    // One entry: a view (most often a button), an optional identifier and an
    // optional handler run when the button is pressed. Subclasses bring their own
    // view. An item owns its view while no toolbar holds it.
    class Item {
    public:
        using Handler = std::function<void(Item&)>;

        // The item answers the button's clicks only when given a handler.
        Item(QAbstractButton* button, std::optional<QString> identifier = {}, Handler handler = {});
        virtual ~Item();
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        QWidget* view() const { return view_.data(); }
        std::optional<QString> identifier;
        Handler handler;
        // Runs the handler with this item, when there is one.
        void buttonSelected();

    protected:
        explicit Item(QWidget* view);
        // Connects `button`'s clicks to buttonSelected() for as long as this item lives.
        void listenTo(QAbstractButton* button);

    private:
        QPointer<QWidget> view_;
        std::unique_ptr<QObject> receiver_;  // the context of the item's connections
    };

    struct Padding {
        double leading = 0;
        double trailing = 0;
        static Padding equal(double inset) { return {inset, inset}; }
        static Padding custom(double leading, double trailing) { return {leading, trailing}; }
    };
    enum class Orientation { horizontal, vertical };

    explicit Toolbar(QWidget* parent = nullptr);

    std::vector<std::shared_ptr<Item>> items;
    double itemSpacing = 8;
    Padding endPadding;
    Orientation orientation = Orientation::horizontal;

    void reloadItems();

    // Its size comes from its owner; the chain of items only sets its minimum.
    QSize sizeHint() const override { return {0, 0}; }

    // A text button item: 14-pixel system font, medium grey turning to the accent
    // colour while hovered, 24 high and as wide as its title. Its button goes with
    // the item, even from a toolbar that shows it.
    static std::shared_ptr<Item> makeButtonItem(const QString& title, std::optional<QString> identifier = {},
                                                Item::Handler handler = {});
    // An empty item that takes all the room the other items leave; its widget goes
    // with the item, even from a toolbar that shows it.
    static std::shared_ptr<Item> makeFlexibleSpace();
    // An item showing `view` (a label, an image), with no handler; it owns the view.
    static std::shared_ptr<Item> makeViewItem(QWidget* view);
};

}  // namespace plimo::app
