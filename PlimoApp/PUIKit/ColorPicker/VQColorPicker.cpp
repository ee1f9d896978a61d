/*
 * Edits one colour through a hex field, a slider row per channel and a screen dropper, with color_
 * as the state they share. An edit computes a new color_, then updateColorViews() repaints the
 * well, dropper button and hex field, and refreshSliderCells() rewrites the rows, sparing the one
 * being dragged. Changing the picker type deletes the rows and makes new ones, with the alpha row
 * last; row indexes are read against channelRowCount() throughout, so that order must hold. color_
 * itself is kept as RGB, and HSB and grey values are derived from it when needed.
 */
#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "PlimoApp/PUIKit/ColorExtensions.hpp"
#include "PlimoApp/PUIKit/ColorPicker/TransparencyPattern.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQSlider.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

namespace {

// Turns null by itself when the picker is deleted, so shared() then makes a new one instead of
// returning a dangling pointer.
QPointer<VQColorPicker> sharedPicker;

// Run by Qt as the application object is destroyed, since a widget must not outlive it; deleting
// null is harmless if the picker went earlier.
void deleteSharedPicker() { delete sharedPicker.data(); }

// Colour channels only: the alpha row is not counted, so its index in rows_ equals this number.
int channelRowCount(VQColorPicker::PickerType type) {
    switch (type) {
    case VQColorPicker::PickerType::grayscale: return 1;
    case VQColorPicker::PickerType::rgb:
    case VQColorPicker::PickerType::hsb: return 3;
    case VQColorPicker::PickerType::cmyk: return 4;
    }
    return 0;
}

struct Hsb {
    double hue;
    double saturation;
    double brightness;
};

Hsb hsbComponents(const QColor& color) {
    float hue = 0;
    float saturation = 0;
    float brightness = 0;
    color.toHsv().getHsvF(&hue, &saturation, &brightness);
    return {hue < 0 ? 0.0 : hue, saturation, brightness};  // greys have no hue; read it as 0
}

QColor hsbColor(double hue, double saturation, double brightness, double alpha) {
    return QColor::fromHsvF(static_cast<float>(std::clamp(hue, 0.0, 1.0)), static_cast<float>(saturation),
                            static_cast<float>(brightness), static_cast<float>(alpha));
}

QColor rgbColor(double red, double green, double blue, double alpha) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

// The grey level of a colour: its components when they are equal, else its luminance.
double whiteLevel(const QColor& color) {
    const auto [red, green, blue, alpha] = rgbaComponents(color);
    // The weights add up to 1, so a grey of 0.4 gives 0.4 without a case of its own; pure red
    // gives 0.2126.
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

// Compares 8-bit components, so differences too small to show in them still count as grey.
bool isGrey(const QColor& color) {
    const QColor rgb = color.toRgb();
    return rgb.red() == rgb.green() && rgb.green() == rgb.blue();
}

// A small pipette drawn in black on clear, ready for a tint.
QImage dropperImage() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // 32 device pixels at ratio 2 make a 16 x 16 drawing area, which the coordinates below are
    // given in.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3.5, 12.5), QPointF(10, 6));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(11.5, 4.5), 2.2, 2.2);
    return image;
}

// The hexadecimal digits of `text`, upper case, everything else dropped.
QString hexDigits(const QString& text) {
    QString digits;
    // Lets pasted forms through: "#ff 00 7g" becomes "FF007".
    for (const QChar character : text.toUpper()) {
        if ((character >= QLatin1Char('0') && character <= QLatin1Char('9')) ||
            (character >= QLatin1Char('A') && character <= QLatin1Char('F'))) {
            digits.append(character);
        }
    }
    return digits;
}

VQButton* makeTypeButton(const QString& title, QWidget* parent) {
    auto* button = new VQButton(parent);
    button->setTitle(title);
    button->setFont(style::defaultBoldFont());
    // Keeps a click on the button from taking the focus, and so from ending an edit in the hex
    // field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// Reads three, six or eight hex digits, ignoring other characters; any other count gives none.
// Eight digits put alpha first: "80FF0000" is red with alpha 128.
std::optional<QColor> colorFromHex(const QString& text) {
    QString digits = hexDigits(text);
    if (digits.size() == 3) {
        // Each digit of the short form is doubled: "0AF" becomes "00AAFF", that is 0, 170, 255.
        digits = QString(2, digits[0]) + QString(2, digits[1]) + QString(2, digits[2]);
    }
    if (digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    const int alpha = digits.size() == 8 ? static_cast<int>((value >> 24) & 0xFF) : 255;
    return QColor(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>(value & 0xFF), alpha);
}

VQColorPicker* VQColorPicker::shared() {
    if (!sharedPicker) {
        sharedPicker = new VQColorPicker();
        // The static's initialiser runs once, so the clean-up is registered a single time even if
        // the picker is made again later.
        static const bool registered = [] {
            qAddPostRoutine(deleteSharedPicker);
            return true;
        }();
        (void)registered;
    }
    return sharedPicker.data();
}

// Unlike shared(), never creates the picker; null when there is none.
VQColorPicker* VQColorPicker::sharedIfMade() { return sharedPicker.data(); }

VQColorPicker::VQColorPicker(QWidget* parent)
    : Controller(parent),
      colorWell_(new VQView(this)),
      hexContainer_(new VQView(this)),
      hexField_(new VQTextField(hexContainer_)),
      dropperButton_(new VQButton(this)),
      grayButton_(makeTypeButton(QStringLiteral("Gray"), this)),
      rgbButton_(makeTypeButton(QStringLiteral("RGB"), this)),
      hsbButton_(makeTypeButton(QStringLiteral("HSB"), this)),
      typeToggleButton_(new VQButton(this)) {
    setFocusPolicy(Qt::ClickFocus);
    colorWell_->setCornerRadius(style::defaultCornerRadius);
    colorWell_->setBorderWidth(1);
    colorWell_->setBorderColor(QColor(0, 0, 0, 20));
    colorWell_->setUseLayer(true);

    hexContainer_->setBackgroundColor(Qt::white);
    hexContainer_->setBorderWidth(1);
    hexContainer_->setBorderColor(style::darkFillColor());
    hexContainer_->setCornerRadius(style::defaultCornerRadius);
    hexContainer_->setUseLayer(true);
    auto* hash = new VQLabel(QStringLiteral("#"), hexContainer_);
    hash->setObjectName(QStringLiteral("hexHash"));
    hash->setFont(style::defaultFont());
    QPalette hashColours = hash->palette();
    hashColours.setColor(QPalette::WindowText, style::mediumTextColor());
    hash->setPalette(hashColours);
    hash->setGeometry(6, 0, 10, 24);
    hexField_->setFont(style::defaultFont());
    hexField_->setGeometry(16, 0, 80, 24);
    // textEdited comes from the user's typing only, not from setText(). The handler calls
    // setText() itself and would otherwise trigger itself again.
    connect(hexField_, &QLineEdit::textEdited, this, [this] { hexFieldDidChange(); });
    connect(hexField_, &QLineEdit::editingFinished, this, [this] { hexFieldDidEndEditing(); });

    dropperButton_->setCornerRadius(style::defaultCornerRadius);
    dropperButton_->setUseLayer(true);
    dropperButton_->setImage(dropperImage());
    dropperButton_->setFocusPolicy(Qt::NoFocus);
    connect(dropperButton_, &QAbstractButton::clicked, this, [this] { startDropper(); });

    connect(grayButton_, &QAbstractButton::clicked, this, [this] { setPickerType(PickerType::grayscale); });
    connect(rgbButton_, &QAbstractButton::clicked, this, [this] { setPickerType(PickerType::rgb); });
    connect(hsbButton_, &QAbstractButton::clicked, this, [this] { setPickerType(PickerType::hsb); });

    // Behind the channel rows: a click on a row's title (which lets clicks
    // through) cycles the type.
    typeToggleButton_->setFocusPolicy(Qt::NoFocus);
    typeToggleButton_->setBackgroundColor(std::nullopt);
    connect(typeToggleButton_, &QAbstractButton::clicked, this, [this] { toggleType(); });

    updateTypeButtons();
    // Set before the rows are made, because reloadChannelRows() fills them from color_.
    color_ = rgbColor(0.9, 0.9, 0.9, 1);
    setLoupeBackend(LoupeBackend::forPlatform());
    reloadChannelRows();
    updateColorViews();
    resize(sizeHint());
}

VQColorPicker::~VQColorPicker() = default;

// The delegate is not told of a colour set from code. The picker type stays too, so in grayscale a
// coloured value shows as its luminance.
void VQColorPicker::setColor(const QColor& color) {
    color_ = color.toRgb();
    updateColorViews();
    refreshSliderCells();
}

void VQColorPicker::setPickerType(PickerType type) {
    // Choosing the current type again must not delete and remake the rows.
    if (type == pickerType_) {
        return;
    }
    pickerType_ = type;
    updateTypeButtons();
    reloadChannelRows();
}

void VQColorPicker::setLoupeBackend(std::unique_ptr<LoupeBackend> backend) {
    delete magnifier_;
    magnifier_ = nullptr;
    // forPlatform() may return null. There is then no controller, the dropper button is hidden and
    // layoutParts() gives its room to the hex field.
    if (backend) {
        magnifier_ = new VQColorMagnifierWindowController(std::move(backend), this);
        magnifier_->setPickerDelegate(this);
    }
    dropperButton_->setHidden(magnifier_ == nullptr);
    layoutParts();
}

VQButton* VQColorPicker::typeButton(PickerType type) const {
    switch (type) {
    case PickerType::grayscale: return grayButton_;
    case PickerType::rgb: return rgbButton_;
    case PickerType::hsb: return hsbButton_;
    case PickerType::cmyk: return nullptr;
    }
    return nullptr;
}

// Cycles grayscale, RGB, HSB and back to grayscale. CMYK has no button and is not part of the
// cycle; from there a click leads to grayscale.
void VQColorPicker::toggleType() {
    switch (pickerType_) {
    case PickerType::grayscale: pickerType_ = PickerType::rgb; break;
    case PickerType::rgb: pickerType_ = PickerType::hsb; break;
    case PickerType::hsb:
    case PickerType::cmyk: pickerType_ = PickerType::grayscale; break;
    }
    updateTypeButtons();
    reloadChannelRows();
}

void VQColorPicker::startDropper() {
    if (!magnifier_) {
        return;
    }
    // Told first: a desktop picker may answer before showWindow() returns.
    if (delegate_) {
        delegate_->colorPickerDidStartDropper(this);
    }
    magnifier_->showWindow();
}

void VQColorPicker::hexFieldDidChange() {
    QString digits = hexDigits(hexField_->text());
    // Eight digits at most: the alpha-first form the field shows can be typed back.
    digits.truncate(8);
    // Three digits are not applied while typing, as they may be the start of a longer code;
    // hexFieldDidEndEditing() expands them.
    if (digits.size() == 6 || digits.size() == 8) {
        if (const std::optional<QColor> parsed = colorFromHex(digits)) {
            color_ = *parsed;
            updateColorViews();
            refreshSliderCells();
        }
    }
    // Must come last: updateColorViews() has just written its own form of the colour into the
    // field, and this puts back what the user typed, filtered and cut to length.
    hexField_->setText(digits);
}

void VQColorPicker::hexFieldDidEndEditing() {
    const std::optional<QColor> parsed = colorFromHex(hexField_->text());
    if (!parsed) {
        // An entry that can't be read is replaced by the current colour, written alpha-first
        // unless it is fully opaque.
        hexField_->setText(rgbaComponents(color_)[3] != 1 ? hexARGBString(color_) : hexString(color_));
        return;
    }
    // The single grayscale row holds only a level: FF0000 would show there as 21. A coloured entry
    // therefore switches to RGB. The new rows are first filled from the old color_ and corrected
    // by the refresh below.
    if (pickerType_ == PickerType::grayscale && !isGrey(*parsed)) {
        pickerType_ = PickerType::rgb;
        updateTypeButtons();
        reloadChannelRows();
    }
    color_ = *parsed;
    updateColorViews();
    refreshSliderCells();
}

void VQColorPicker::reloadChannelRows() {
    for (VQColorPickerCell* row : rows_) {
        delete row;
    }
    rows_.clear();
    const int channels = channelRowCount(pickerType_);
    // The bound is inclusive to add the alpha row: RGB has three channels, so indexes 0 to 2 are
    // colours and 3 is alpha.
    for (int index = 0; index <= channels; ++index) {
        auto* cell = new VQColorPickerCell(this);
        cell->setDelegate(this);
        cell->slider()->setMinValue(0);
        rows_.push_back(cell);
        const bool alpha = index == channels;
        configureChannelCell(cell, alpha ? 1 : 0, alpha ? 0 : index);
        cell->show();
    }
    typeToggleButton_->setVisible(channels >= 1);
    layoutParts();
    updateGeometry();
    // The height follows the number of rows: two for grayscale, four for RGB and HSB. The delegate
    // is told after this, when the new size is in place.
    resize(width(), sizeHint().height());
    if (delegate_) {
        delegate_->colorPickerDidReloadChannels(this);
    }
    // Tab runs through the hex field and the rows' fields, round to the hex field.
    QWidget* previous = hexField_;
    for (VQColorPickerCell* row : rows_) {
        setTabOrder(previous, row->textField());
        previous = row->textField();
    }
}

// Sets title, track colours, range and value of one row from color_. Section 1 is the alpha row;
// section 0 holds the channels, with `row` counting within the current type.
void VQColorPicker::configureChannelCell(VQColorPickerCell* cell, int section, int row) {
    VQSlider* slider = cell->slider();
    const auto [red, green, blue, alpha] = rgbaComponents(color_);
    // `value` is in units of `maximum`, not a fraction: a red component of 0.2 is passed as 51 of
    // 255.
    const auto setRow = [&](const QString& title, double maximum, std::vector<QColor> gradient, double value) {
        cell->titleLabel()->setText(title);
        slider->setColors(std::move(gradient));
        slider->setMaxValue(maximum);
        cell->setValue(value);
        cell->updateValue();
    };
    if (section == 1) {
        QColor clear = color_;
        clear.setAlphaF(0);
        QColor opaque = color_;
        opaque.setAlphaF(1);
        // The track runs from clear to opaque, so the checkerboard shows through towards its clear
        // end.
        slider->setBackgroundBrush(transparencyBackground());
        setRow(QStringLiteral("A"), 100, {clear, opaque}, alpha * 100);
        return;
    }
    switch (pickerType_) {
    case PickerType::rgb:
        // The two ends differ only in the row's own channel, so the track previews what a drag
        // would give. That is why a change to one channel means refreshing the other rows.
        if (row == 0) {
            setRow(QStringLiteral("R"), 255, {rgbColor(0, green, blue, 1), rgbColor(1, green, blue, 1)}, red * 255);
        } else if (row == 1) {
            setRow(QStringLiteral("G"), 255, {rgbColor(red, 0, blue, 1), rgbColor(red, 1, blue, 1)}, green * 255);
        } else {
            setRow(QStringLiteral("B"), 255, {rgbColor(red, green, 0, 1), rgbColor(red, green, 1, 1)}, blue * 255);
        }
        break;
    case PickerType::hsb: {
        const Hsb hsb = hsbComponents(color_);
        if (row == 0) {
            // Seven stops lie 60 degrees apart, with red at both 0 and 360. This track is the same
            // for every colour, unlike those of saturation and brightness.
            setRow(QStringLiteral("H"), 360, {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red},
                   std::round(hsb.hue * 360));
        } else if (row == 1) {
            setRow(QStringLiteral("S"), 100,
                   {hsbColor(hsb.hue, 0, hsb.brightness, 1), hsbColor(hsb.hue, 1, hsb.brightness, 1)},
                   std::round(hsb.saturation * 100));
        } else {
            setRow(QStringLiteral("B"), 100,
                   {hsbColor(hsb.hue, hsb.saturation, 0, 1), hsbColor(hsb.hue, hsb.saturation, 1, 1)},
                   std::round(hsb.brightness * 100));
        }
        break;
    }
    case PickerType::grayscale:
        setRow(QStringLiteral("B"), 100, {Qt::black, Qt::white}, std::round(whiteLevel(color_) * 100));
        break;
    case PickerType::cmyk: break;  // no controls of its own: rows stay as made
    }
}

// Rewrites the existing rows in place, without remaking them; a null `except` matches no row, so
// all are refreshed.
void VQColorPicker::refreshSliderCells(const VQColorPickerCell* except) {
    const int channels = channelRowCount(pickerType_);
    for (int index = 0; index < static_cast<int>(rows_.size()); ++index) {
        if (rows_[static_cast<std::size_t>(index)] == except) {
            continue;
        }
        const bool alpha = index == channels;
        configureChannelCell(rows_[static_cast<std::size_t>(index)], alpha ? 1 : 0, alpha ? 0 : index);
    }
}

void VQColorPicker::colorPickerCellDidChange(VQColorPickerCell* cell, double fraction) {
    const auto found = std::find(rows_.begin(), rows_.end(), cell);
    // A cell that is no longer among the rows has no channel to change, so its report is ignored.
    if (found == rows_.end()) {
        return;
    }
    const int index = static_cast<int>(found - rows_.begin());
    const auto [red, green, blue, alpha] = rgbaComponents(color_);
    // The index just past the colour channels is the alpha row; it changes opacity alone, whatever
    // the type.
    if (index == channelRowCount(pickerType_)) {
        color_.setAlphaF(static_cast<float>(fraction));
    } else {
        switch (pickerType_) {
        case PickerType::rgb:
            // Only the moved channel takes the fraction. With green moved to 0.5, red, blue and
            // alpha keep the values read above.
            color_ = rgbColor(index == 0 ? fraction : red, index == 1 ? fraction : green, index == 2 ? fraction : blue,
                              alpha);
            break;
        case PickerType::hsb: {
            const Hsb hsb = hsbComponents(color_);
            // The alpha stays: an HSB edit changes only the channel moved.
            color_ = hsbColor(index == 0 ? fraction : hsb.hue, index == 1 ? fraction : hsb.saturation,
                              index == 2 ? fraction : hsb.brightness, alpha)
                         .toRgb();
            break;
        }
        case PickerType::grayscale: color_ = rgbColor(fraction, fraction, fraction, alpha); break;
        case PickerType::cmyk: break;
        }
    }
    updateColorViews();
    // The moved row is left out, or the refresh could pull it from under the pointer: on a grey
    // the hue reads back as 0, so a dragged hue slider would jump to its start.
    refreshSliderCells(cell);
    if (delegate_) {
        delegate_->colorPickerDidChange(this, color_);
    }
}

void VQColorPicker::colorMagnifierDidSelect(VQColorMagnifierWindowController* controller, const QColor& color) {
    color_ = color.toRgb();
    updateColorViews();
    refreshSliderCells();
    // Hides the loupe before the delegate is called; the delegate then hears that the dropper
    // ended, and after that the new colour.
    controller->close();
    if (delegate_) {
        delegate_->colorPickerDidEndDropper(this);
        delegate_->colorPickerDidChange(this, color_);
    }
}

// color_ is left as it was, so only the end of the dropper is reported.
void VQColorPicker::colorMagnifierDidCancel(VQColorMagnifierWindowController*) {
    if (delegate_) {
        delegate_->colorPickerDidEndDropper(this);
    }
}

void VQColorPicker::colorMagnifierFlagsChanged(VQColorMagnifierWindowController*) {
    if (delegate_) {
        delegate_->colorPickerDropperFlagsChanged(this);
    }
}

void VQColorPicker::updateColorViews() {
    colorWell_->setBackgroundColor(color_);
    QColor opaque = color_;
    // The well keeps the alpha, but the dropper button shows the colour opaque, with the same fill
    // on hover so that pointing at it does not change the colour shown.
    opaque.setAlphaF(1);
    dropperButton_->setBackgroundColor(opaque);
    dropperButton_->setBackgroundHoverColor(opaque);
    dropperButton_->setImageTint(contrastingTextColor(color_));
    hexField_->setText(hexString(color_));
}

void VQColorPicker::updateTypeButtons() {
    for (const PickerType type : {PickerType::grayscale, PickerType::rgb, PickerType::hsb}) {
        VQButton* button = typeButton(type);
        // The current type's title is dark and the others light; all turn dark under the pointer.
        const QColor title = type == pickerType_ ? style::darkTextColor() : style::lightTextColor();
        button->setTitleColor(title);
        button->setTitleHoverColor(style::darkTextColor());
    }
}

QSize VQColorPicker::sizeHint() const {
    // Counts the rows that exist now, so it changes whenever reloadChannelRows() has run.
    return QSize(kWidth, kHeaderHeight + static_cast<int>(rows_.size()) * VQColorPickerCell::kHeight);
}

void VQColorPicker::layoutParts() {
    const int side = 40;
    // Leaves a margin of 3 inside the 40 x 40 box that paintEvent() draws, giving a well of 34 x
    // 34.
    colorWell_->setGeometry(3, 3, side - 6, side - 6);
    const int dropper = 28;
    dropperButton_->setGeometry(width() - dropper, (side - dropper) / 2, dropper, dropper);
    // isHidden() tells whether the button itself was hidden; isVisible() would also be false while
    // the picker is not yet shown. At a width of 240 the hex box is 158 wide with the button and
    // 192 without.
    const int hexRight = dropperButton_->isHidden() ? width() : width() - dropper - 6;
    hexContainer_->setGeometry(side + 8, 8, std::max(0, hexRight - side - 8), 24);
    hexField_->setGeometry(16, 0, std::max(0, hexContainer_->width() - 20), 24);
    const int buttonWidth = width() / 3;
    grayButton_->setGeometry(0, 44, buttonWidth, 24);
    rgbButton_->setGeometry(buttonWidth, 44, buttonWidth, 24);
    // The last button takes what the division leaves over: a width of 200 gives 66, 66 and 68.
    hsbButton_->setGeometry(2 * buttonWidth, 44, width() - 2 * buttonWidth, 24);
    const int channels = channelRowCount(pickerType_);
    // Spans the colour channels' rows but stops above the alpha row, and lies beneath the rows so
    // that their own controls get clicks first.
    typeToggleButton_->setGeometry(3, kHeaderHeight, 24, channels * VQColorPickerCell::kHeight);
    typeToggleButton_->lower();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        rows_[index]->setGeometry(0, kHeaderHeight + static_cast<int>(index) * VQColorPickerCell::kHeight, width(),
                                  VQColorPickerCell::kHeight);
    }
}

void VQColorPicker::paintEvent(QPaintEvent*) {
    // The well's box, and the checkerboard that shows through transparent colours.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style::darkFillColor(), 1));
    painter.setBrush(Qt::white);
    // The half-pixel offset centres the 1-pixel outline on whole pixels, which keeps its straight
    // edges sharp under antialiasing.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 39, 39), style::defaultCornerRadius, style::defaultCornerRadius);
    QPainterPath well;
    well.addRoundedRect(QRectF(colorWell_->geometry()), style::defaultCornerRadius, style::defaultCornerRadius);
    // Children paint after their parent, so colorWell_ lays its colour over this pattern, which
    // shows through as far as the alpha allows.
    painter.fillPath(well, transparencyBackground());
}

void VQColorPicker::resizeEvent(QResizeEvent* event) {
    Controller::resizeEvent(event);
    // The parts have no layout manager; their places are computed from width() and must be set
    // again on each resize.
    layoutParts();
}

void VQColorPicker::mousePressEvent(QMouseEvent* event) {
    Controller::mousePressEvent(event);
    // Ends any editing in the picker.
    setFocus(Qt::MouseFocusReason);
}

}  // namespace plimo::app
