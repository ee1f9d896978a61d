// Screen cases of the kit's inputs: input fields and the search bar, the
// suggestion field, container menus, list and menu rows, sliders, the colour
// picker in its types and hosts, and the screen loupe over a fixture picture.
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/ColorPicker/ColorPickerMenu.hpp"
#include "PlimoApp/PUIKit/ColorPicker/HSBPickerView.hpp"
#include "PlimoApp/PUIKit/ColorPicker/TransparencyPattern.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorMagnifier.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQSlider.hpp"
#include "PlimoApp/PUIKit/ContainerMenu.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/ListCell.hpp"
#include "PlimoApp/PUIKit/MenuItemCell.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/FloatingCard.hpp"
#include "PlimoApp/PUIKit/SectionListModel.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQSuggestionField.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Sets no size and no layout. The cases place their children by fixed coordinates, so the size
// given in the registrar has to enclose them.
std::unique_ptr<QWidget> whitePage() {
    auto page = std::make_unique<VQView>();
    page->setBackgroundColor(Qt::white);
    return page;
}

// Lays out two rows of three fields, one row per height, with the states empty, focused and filled
// from left to right. Columns start at x 10, 180 and 350, so the last ends at 510 of the 530 wide
// case.
std::unique_ptr<QWidget> inputFields() {
    auto page = whitePage();
    int y = 10;
    for (const int height : {24, 40}) {
        for (int state = 0; state < 3; ++state) {
            auto* field = new InputField(style::defaultFont(), height, page.get());
            field->setGeometry(10 + state * 170, y, 160, height);
            if (state == 1) {
                // The border colour is set by hand, so the field needs no real keyboard focus,
                // which a widget in a picture may not get.
                field->setBorderColor(style::infoColor());  // the focused look
            }
            if (state == 2) {
                field->textField()->setText(QStringLiteral("Brand colours"));
                field->cancelButton()->show();
            }
        }
        // Rows start at 10 and 46, which leaves y at 98 for the search bar after the loop.
        y += height + 12;
    }
    auto* bar = new SearchBar(page.get());
    bar->setGeometry(10, y, 280, SearchBar::kHeight);
    return page;
}

// The field ends at y 34 of a 200 high case; the rest is room for the open suggestions. They are
// given here as two fixed sections, one of two entries and one of a single entry, so no library is
// needed.
std::unique_ptr<QWidget> suggestionField() {
    auto page = whitePage();
    auto* field = new VQSuggestionField(style::defaultFont(), 24, page.get());
    field->setGeometry(10, 10, 260, 24);
    field->setContainerView(page.get());
    field->textField()->setText(QStringLiteral("logo"));
    field->setOwnerSuggestions({{{"kit: Brand", {}}, {"kit: Icons", {}}}, {{"type: SVG", {}}}});
    field->reloadSuggestions();
    // Nobody types in this case, so the list is opened explicitly, after its sections have been
    // loaded.
    field->setSuggestionsHidden(false);
    return page;
}

// A menu of space names; the case decides its state.
class ScreenMenu : public ContainerMenu {
public:
    // Fills the menu with all five names, as an empty text matches each of them. The virtual call
    // from a constructor is fine here because it runs this class's own override.
    ScreenMenu() { filterChanged(QString()); }
    // Rebuilds the single section from scratch for each text. The model gets its new sections
    // before reload(), so the menu is refreshed from the filtered names.
    void filterChanged(const QString& text) override {
        ListSection section;
        const QStringList names = {"Acme Design", "Galactic Empire", "Rebel Alliance", "Tollwen", "Umbrella"};
        int shortcut = 1;
        for (const QString& name : names) {
            if (name.contains(text, Qt::CaseInsensitive)) {
                section.items.push_back({name, QStringLiteral("Ctrl+%1").arg(shortcut), {}, {}});
            }
            // Counted for skipped names too, so a shortcut belongs to a name's place in the full
            // list. Filtering by "a" drops Tollwen and leaves Ctrl+1, 2, 3 and 5.
            ++shortcut;
        }
        model()->setSections({section});
        reload();
    }
};

std::unique_ptr<QWidget> containerMenus() {
    auto page = whitePage();
    for (int state = 0; state < 3; ++state) {
        auto card = makeFloatingCard(page.get());
        auto* menu = new ScreenMenu;
        card.content->layout()->addWidget(menu);
        if (state == 1) {
            menu->insertText(QStringLiteral("a"));
        }
        if (state == 2) {
            // The flag alone is not relied on: updateCreateButton() applies it, and this must
            // happen before the height is read below.
            menu->setHasCreateButton(false);
            menu->updateCreateButton();
        }
        // Comes last, so that sizeHint() is read with the search text or the missing button
        // already in effect. The cards start at x 20, 330 and 640.
        card.container->setGeometry(20 + state * 310, 20, ContainerMenu::kWidth, menu->sizeHint().height());
    }
    return page;
}

// Rows painted by their delegates, one per line, in the states given.
class RowSheet : public QWidget {
public:
    // `index` is a plain QModelIndex and does not follow changes of the model, so the sheet's
    // sections must be set before rows are added and not replaced afterwards.
    struct Row {
        QAbstractItemDelegate* cell;
        QModelIndex index;
        QStyle::State state;
    };

    // The sheet becomes the parent of the delegate and deletes it, so callers pass a new one and
    // keep no ownership. Rows are painted in the order they are added.
    void add(QAbstractItemDelegate* cell, const QModelIndex& index, QStyle::State state = QStyle::State_None) {
        cell->setParent(this);
        rows.push_back({cell, index, state});
    }

    SectionListModel model{40, this};
    std::vector<Row> rows;

protected:
    // Rows are 40 high and start 44 apart, which leaves a white gap of 4. Nine rows need 396
    // pixels and five need 220, within the 400 and 224 of the two cases; another row needs a
    // taller case.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        int y = 0;
        for (const Row& row : rows) {
            // No view is involved, so hover and selection exist only as the state stored with the
            // row. A new option per row keeps one row's state from reaching the next.
            QStyleOptionViewItem option;
            option.rect = QRect(0, y, width(), 40);
            option.state = row.state;
            row.cell->paint(&painter, option, row.index);
            y += 44;
        }
    }
};

QImage swatch(const QColor& color) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Clearing it first makes the corners outside the rounded
    // square transparent, so the row's background shows through there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    // Without this the default pen would outline the shape, and half of the line would fall
    // outside the image.
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, 40, 40), 8, 8);
    return image;
}

// All nine rows paint the same item, so the differences between them come from the delegate and
// its state and not from the data.
std::unique_ptr<QWidget> listCells() {
    auto sheet = std::make_unique<RowSheet>();
    sheet->model.setSections({{{{"Primary red", "#FF6161", swatch(style::accentColor()), {}}}, 0}});
    const QModelIndex index = sheet->model.index(IndexPath{0, 0});
    using Style = ListCell::Style;
    // Pairs the six styles with various separators, so both are covered without a row for every
    // combination. An empty brace stands for the default separator.
    const std::pair<Style, SeparatorStyle> looks[] = {
        {Style::basic, {}},
        {Style::basicImage, {SeparatorStyle::Kind::full}},
        {Style::subtitle, SeparatorStyle::custom(16, 16)},
        {Style::subtitleImage, {}},
        {Style::titleDetail, {SeparatorStyle::Kind::none}},
        {Style::split, {}},
    };
    for (const auto& [style, separator] : looks) {
        auto* cell = new ListCell;
        cell->setStyle(style);
        cell->setSeparatorStyle(separator);
        cell->setHighlightedBackgroundColor(style::lightFillColor());
        cell->setSelectedBackgroundColor(style::fillColor());
        sheet->add(cell, index);
    }
    // The highlighted and the selected row each set just the colour that goes with their state and
    // leave the style at its default.
    auto* highlighted = new ListCell;
    highlighted->setHighlightedBackgroundColor(style::lightFillColor());
    sheet->add(highlighted, index, QStyle::State_MouseOver);
    auto* selected = new ListCell;
    selected->setSelectedBackgroundColor(style::fillColor());
    sheet->add(selected, index, QStyle::State_Selected);
    sheet->add(new SubtitleDetailCell, index);
    return sheet;
}

std::unique_ptr<QWidget> menuItemCells() {
    auto sheet = std::make_unique<RowSheet>();
    // The four items are the combinations of shortcut and image: neither, shortcut, image, both.
    // The last one is painted a second time below under the mouse.
    sheet->model.setSections({{{{"Acme Design", {}, {}, {}},
                                {"Acme Design", "Ctrl+1", {}, {}},
                                {"Acme Design", {}, swatch(style::infoColor()), {}},
                                {"Acme Design", "Ctrl+2", swatch(style::accentColor()), {}}},
                               0}});
    for (int item = 0; item < 4; ++item) {
        sheet->add(new MenuItemCell, sheet->model.index(IndexPath{0, item}));
    }
    sheet->add(new MenuItemCell, sheet->model.index(IndexPath{0, 3}), QStyle::State_MouseOver);
    return sheet;
}

// The sliders start at y 6, 50, 94 and 138, and the last ends at 178 of the 184 high case.
std::unique_ptr<QWidget> sliders() {
    auto page = whitePage();
    // A full hue circle, a sweep of the red channel alone, a fade from transparent to opaque in
    // one colour, and no gradient at all.
    const std::vector<std::vector<QColor>> gradients = {
        {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red},
        {QColor(0, 97, 97), QColor(255, 97, 97)},
        {QColor(255, 97, 97, 0), QColor(255, 97, 97)},
        {},
    };
    int y = 6;
    for (std::size_t index = 0; index < gradients.size(); ++index) {
        auto* slider = new VQSlider(page.get());
        slider->setGeometry(10, y, 240, 40);
        // The range goes first, so the values are set against a maximum of 100. They come out as
        // 5, 35, 65 and 95, which puts the knobs at different places.
        slider->setMaxValue(100);
        slider->setValue(static_cast<double>(index) * 30 + 5);
        slider->setColors(gradients[index]);
        // The fading gradient and the empty one let the background show, so these two get the
        // checkerboard behind them.
        if (index >= 2) {
            slider->setBackgroundBrush(transparencyBackground());
        }
        y += 44;
    }
    return page;
}

std::unique_ptr<QWidget> hsbField() {
    auto page = whitePage();
    auto* view = new HSBPickerView(page.get());
    view->setHue(0.6);
    // Leaves a margin of 10 on all sides of the 180 by 140 case.
    view->setGeometry(10, 10, 160, 120);
    return page;
}

// A window backend with nothing to capture, so the picker shows its dropper.
class StillLoupeBackend : public LoupeBackend {
public:
    // The one function overridden; the rest keeps the behaviour of LoupeBackend.
    bool showsLoupeWindow() const override { return true; }
};

// Shows one picker per type side by side, 20 apart. The HSB colour has an alpha of 128, about half
// transparent, while the other two are opaque.
std::unique_ptr<QWidget> pickers() {
    auto page = whitePage();
    const std::pair<VQColorPicker::PickerType, QColor> looks[] = {
        {VQColorPicker::PickerType::grayscale, QColor(120, 120, 120)},
        {VQColorPicker::PickerType::rgb, QColor(255, 97, 97)},
        {VQColorPicker::PickerType::hsb, QColor(85, 134, 255, 128)},
    };
    int x = 10;
    for (const auto& [type, color] : looks) {
        auto* picker = new VQColorPicker(page.get());
        // The picker takes the backend over, so each one needs an instance of its own.
        picker->setLoupeBackend(std::make_unique<StillLoupeBackend>());
        picker->setPickerType(type);
        picker->setColor(color);
        // The height is read from sizeHint() after type and colour are set, so it is that of the
        // picker as shown.
        picker->setGeometry(x, 10, VQColorPicker::kWidth, picker->sizeHint().height());
        x += VQColorPicker::kWidth + 20;
    }
    return page;
}

std::unique_ptr<QWidget> pickerMenuInCard() {
    auto page = std::make_unique<VQView>();
    page->setBackgroundColor(style::lightFillColor());
    // The shared picker keeps this backend after the case is done, so a later user of it that
    // needs another one has to set it.
    VQColorPicker::shared()->setLoupeBackend(std::make_unique<StillLoupeBackend>());
    auto card = makeFloatingCard(page.get());
    auto* menu = new ColorPickerMenu(QColor(255, 97, 97), {});
    card.content->layout()->addWidget(menu);
    // The menu is put straight into a card and no menu controller hosts it, so this notification
    // is sent by hand. It precedes sizeHint(), so the card is sized after the menu has prepared
    // itself.
    menu->willMoveToMenu(nullptr);
    card.container->setGeometry(30, 20, ColorPickerMenu::kWidth, menu->sizeHint().height());
    return page;
}

std::unique_ptr<QWidget> loupe() {
    QImage fixture(200, 120, QImage::Format_RGB32);
    QPainter painter(&fixture);
    QLinearGradient gradient(0, 0, 200, 0);
    gradient.setColorAt(0, style::accentColor());
    gradient.setColorAt(1, style::infoColor());
    // Covers the whole fixture, which matters because the new image starts with undefined pixels.
    painter.fillRect(fixture.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(style::defaultBoldFont());
    painter.drawText(QRect(80, 40, 60, 40), Qt::AlignCenter, QStringLiteral("Aa"));
    // Painting has to be finished before magnifyLoupe reads the image.
    painter.end();
    auto page = std::make_unique<VQView>();
    page->setBackgroundColor(QColor(60, 60, 60));
    auto* content = new VQColorMagnifierController(page.get());
    content->setGeometry(0, 0, 260, 260);
    // The point lies inside the text's rectangle, which spans x 80 to 140 and y 40 to 80, close to
    // its centre at 110, 60. The loupe therefore shows parts of the letters and not just the
    // gradient.
    content->setImage(magnifyLoupe(fixture, QPoint(104, 58)));
    return page;
}

// The anonymous namespace keeps this constant apart from the one of the same name in the font
// panel's cases. Sizes are tied to the coordinates used in the functions above, so moving or
// adding a widget there may call for a larger case here.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("inputs"), QStringLiteral("input-fields-24-40-empty-focused-text-and-search-bar"), QSize(530, 150),
     inputFields},
    {QStringLiteral("inputs"), QStringLiteral("suggestion-field-two-sections"), QSize(290, 200), suggestionField},
    {QStringLiteral("inputs"), QStringLiteral("container-menu-browsing-searching-no-create-bar"), QSize(960, 330),
     containerMenus},
    {QStringLiteral("inputs"), QStringLiteral("list-cells-six-styles-highlighted-selected-subtitle-detail"),
     QSize(300, 400), listCells},
    {QStringLiteral("inputs"), QStringLiteral("menu-item-cells-image-detail-highlighted"), QSize(280, 224),
     menuItemCells},
    {QStringLiteral("inputs"), QStringLiteral("sliders-gradients-and-checkerboard"), QSize(260, 184), sliders},
    {QStringLiteral("inputs"), QStringLiteral("hsb-field-hue-0.6"), QSize(180, 140), hsbField},
    {QStringLiteral("inputs"), QStringLiteral("color-picker-grayscale-rgb-hsb"), QSize(690, 260), pickers},
    {QStringLiteral("inputs"), QStringLiteral("color-picker-menu-in-its-card"), QSize(280, 340), pickerMenuInCard},
    {QStringLiteral("inputs"), QStringLiteral("screen-loupe-over-a-fixture"), QSize(260, 260), loupe},
});

}  // namespace
}  // namespace plimo::app::screens
