/*
 * Drives the colour picker from its smallest part to the whole: a channel row, the slider's
 * geometry, the hex field and channel types, the dropper with its loupe, and the saturation and
 * brightness field. Input mostly arrives as key presses and clicks sent straight to the widgets,
 * and the results are read from the widgets and from delegates that log their calls in order. Fake
 * loupe backends replace the screen and pointer, one for the path with a loupe window and one for
 * the path where the desktop picks. The last test runs the platform's real backend against a
 * window of known colour.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/ColorExtensions.hpp"
#include "PlimoApp/PUIKit/ColorPicker/HSBPickerView.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPickerCell.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQSlider.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Keeps the reported fractions in order of arrival. A report is the value's share of the slider's
// range, so 5 on a 0 to 255 row arrives as 5.0 / 255, not as 5.
class RecordingCellDelegate : public VQColorPickerCellDelegate {
public:
    void colorPickerCellDidChange(VQColorPickerCell*, double fraction) override { reports.push_back(fraction); }
    std::vector<double> reports;
};

// A channel row of 0...255 in a shown window, its field focused.
class PickerCellTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the window exists by the time the cell is created
    // in it. The delegate is declared first and therefore destroyed last, after the window and the
    // cell inside it.
    PickerCellTest() : cell(new VQColorPickerCell(&window)) {
        window.resize(220, 40);
        cell->setGeometry(0, 0, 220, 40);
        cell->slider()->setMaxValue(255);
        cell->setDelegate(&delegate);
        window.show();
        window.activateWindow();
    }
    // setValue moves the slider and updateValue brings the field's text in line with it. Neither
    // reports to the delegate, so a test can set its starting point this way without adding to the
    // reports.
    void show(double value) {
        cell->setValue(value);
        cell->updateValue();
    }
    // Types `text` over the field's and ends the editing with Return.
    void commit(const QString& text) {
        // Selecting the old text makes the typed keys replace it; without that they would be
        // inserted into the number already there.
        cell->textField()->setFocus();
        cell->textField()->selectAll();
        QTest::keyClicks(cell->textField(), text);
        QTest::keyClick(cell->textField(), Qt::Key_Return);
    }
    QString shown() const { return cell->textField()->text(); }

    RecordingCellDelegate delegate;
    QWidget window;
    VQColorPickerCell* cell;
};

TEST_F(PickerCellTest, TypedNumbersAreClampedOrOnlyNormalised) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // One edit: the slider's value beforehand, the keys typed, then the slider's value, field text
    // and reports expected afterwards. An empty report list means the edit left the slider where
    // it was.
    struct Case {
        double before;
        QString typed;
        double slider;
        QString text;
        std::vector<double> reports;
    };
    // Typing 300 is clamped to 255 and reported as 1.0. Characters that don't belong to a number
    // are dropped, so 1a2 reads as 12, which is no change, and -5 reads as 5. From 12, typing 12.4
    // leaves the slider at 12, while 12.7 moves it and is reported with its fraction intact.
    const Case cases[] = {
        {10, "300", 255, "255", {1.0}}, {10, "abc", 0, "0", {0.0}},  // no number reads as 0
        {0, "abc", 0, "0", {}},                                      // ...which a slider at 0 only shows again
        {12, "12.4", 12, "12", {}},     {12, "12.7", 12.7, "12", {12.7 / 255}},  // moves, and shows the whole part
        {12, "1a2", 12, "12", {}},      {12, "-5", 5, "5", {5.0 / 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        show(c.before);
        delegate.reports.clear();
        commit(c.typed);
        EXPECT_DOUBLE_EQ(cell->slider()->value(), c.slider);
        EXPECT_EQ(shown(), c.text);
        // The vectors compare doubles exactly, which is why the table writes its expectations as
        // divisions by 255 instead of rounded decimals.
        EXPECT_EQ(delegate.reports, c.reports);
    }
}

TEST_F(PickerCellTest, ArrowStepsOnTheFieldAndTheRow) {
    // Focus needs an active window, and this test checks hasFocus() on the row itself, so it waits
    // for the activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    show(250);
    cell->textField()->setFocus();
    // The step from 250 ends exactly on the maximum of 255, and the field's text follows without
    // Return being pressed.
    QTest::keyClick(cell->textField(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(cell->slider()->value(), 255);
    EXPECT_EQ(shown(), QStringLiteral("255"));

    show(0);
    delegate.reports.clear();
    cell->setFocus();
    ASSERT_TRUE(cell->hasFocus());
    QTest::keyClick(cell, Qt::Key_Left);  // at the minimum: still shown and reported
    EXPECT_EQ(delegate.reports, std::vector<double>{0.0});
    // Control and Shift each step by 5 and a plain arrow by 1, with Up counting like Right: 0, 5,
    // 10, 11. Together with the Left press at the minimum that makes four keys and four reports.
    QTest::keyClick(cell, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(cell, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(cell, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(cell->slider()->value(), 11);
    EXPECT_EQ(shown(), QStringLiteral("11"));
    EXPECT_EQ(delegate.reports, (std::vector<double>{0, 5.0 / 255, 10.0 / 255, 11.0 / 255}));
}

TEST_F(PickerCellTest, UpdateValueRoundsHalvesAwayAndTellsNobody) {
    // The rounding is for display: the field shows 128 while the slider keeps 127.5, so refreshing
    // the text loses no precision. A typed 12.7 is shown differently, as its whole part 12.
    show(127.5);
    EXPECT_EQ(shown(), QStringLiteral("128"));
    EXPECT_DOUBLE_EQ(cell->slider()->value(), 127.5);
    EXPECT_TRUE(delegate.reports.empty());
}

TEST(VQSlider, TrackAndKnobGeometry) {
    // The 17-thick track is centred across the slider: (40 - 17) / 2 = 11.5. The vertical form
    // swaps the two axes and keeps the same numbers.
    EXPECT_EQ(VQSlider::trackRect(QSizeF(100, 40), false), QRectF(0, 11.5, 100, 17));
    EXPECT_EQ(VQSlider::trackRect(QSizeF(40, 100), true), QRectF(11.5, 0, 17, 100));
    // The knob's area reaches 2 past both ends of the 100-long slider, hence a start at -2 and a
    // width of 104.
    EXPECT_EQ(VQSlider::knobTrackRect(QSizeF(100, 40), false), QRectF(-2, 0, 104, 40));
    // The knob's centre runs from 3 to 97: its ring stays within the track's length and thickness.
    EXPECT_EQ(VQSlider::knobCenter(QSizeF(100, 40), false, 0, 0, 255), QPointF(3, 20));
    EXPECT_EQ(VQSlider::knobCenter(QSizeF(100, 40), false, 255, 0, 255), QPointF(97, 20));
    EXPECT_LE(VQSlider::kKnobDiameter / 2 + 1, VQSlider::kTrackThickness / 2);
}

// Logs one string per callback, so a single list comparison checks both which calls came and their
// order. Colours are written with their alpha digits first, which makes a lost alpha visible.
class RecordingPickerDelegate : public VQColorPickerDelegate {
public:
    void colorPickerDidReloadChannels(VQColorPicker*) override { calls << QStringLiteral("reload"); }
    void colorPickerDidChange(VQColorPicker*, const QColor& color) override {
        calls << "change " + hexARGBString(color);
    }
    void colorPickerDidStartDropper(VQColorPicker*) override { calls << QStringLiteral("start"); }
    void colorPickerDidEndDropper(VQColorPicker*) override { calls << QStringLiteral("end"); }
    void colorPickerDropperFlagsChanged(VQColorPicker*) override { calls << QStringLiteral("flags"); }
    QStringList calls;
};

// A window backend over a fixture picture: left half red, right half blue, one
// green pixel at (30, 20).
class FakeLoupeBackend : public LoupeBackend {
public:
    // The picker takes ownership of the backend, so the pointer position lives outside it and is
    // shared by address. The test reads moves made by the loupe from its own QPoint, which has to
    // outlive the backend.
    explicit FakeLoupeBackend(QPoint* cursor) : cursor_(cursor) {}
    bool showsLoupeWindow() const override { return true; }
    QPoint cursorPosition() const override { return *cursor_; }
    void setCursorPosition(QPoint position) override { *cursor_ = position; }
    // Returns the same picture whatever position is asked for. Its size equals the rectangle it
    // covers, so image pixels and desktop coordinates coincide. The green pixel stands alone in
    // red, so a sample that is off by a single pixel gives the wrong colour.
    Snapshot grabScreen(QPoint) override {
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int y = 0; y < 50; ++y) {
            for (int x = 50; x < 100; ++x) {
                image.setPixelColor(x, y, Qt::blue);
            }
        }
        image.setPixelColor(30, 20, Qt::green);
        return {image, QRect(0, 0, 100, 50)};
    }

private:
    QPoint* cursor_;
};

class ColorPickerTest : public ::testing::Test {
protected:
    // The picker is a member by value and also a child of the window. It is declared after the
    // window, so it is destroyed first and leaves its parent; in the opposite order the window
    // would delete an object it did not allocate. Setting the parent before show() lets the picker
    // appear with the window.
    ColorPickerTest() {
        picker.setDelegate(&delegate);
        picker.setLoupeBackend(std::make_unique<FakeLoupeBackend>(&cursor));
        window.resize(220, 260);
        picker.setParent(&window);
        picker.move(8, 0);
        window.show();
    }
    VQColorPickerCell* row(int index) const { return picker.channelRows()[static_cast<std::size_t>(index)]; }
    // Types `value` into a row's field and ends the editing with Return.
    void type(int index, const QString& value) {
        VQTextField* field = row(index)->textField();
        field->selectAll();
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Return);
    }

    RecordingPickerDelegate delegate;
    QPoint cursor{10, 10};
    QWidget window;
    VQColorPicker picker;
};

TEST_F(ColorPickerTest, HexEntry) {
    // Follows one entry through two stages: what the field lets through while typing, and what it
    // shows once editing ends, next to the colour that results.
    struct Case {
        QString typed;
        QString fieldWhileTyping;
        QString endText;
        QString colour;  // ARGB after the end of editing
    };
    // Three digits are doubled one by one, so abc becomes AABBCC. Five digits, or the two left of
    // ABZ once the Z is refused, form no colour, and the field goes back to E6E6E6, which is 230
    // in each channel. An eight-digit entry keeps its alpha in the colour while the field ends on
    // the six RGB digits.
    const Case cases[] = {
        {"ff8800", "FF8800", "FF8800", "FFFF8800"},
        {"ff880012345", "FF880012", "880012", "FF880012"},  // eight digits at most: alpha, then RGB
        {"#ff8800", "FF8800", "FF8800", "FFFF8800"},
        {"abc", "ABC", "AABBCC", "FFAABBCC"},
        {"aac", "AAC", "AAAACC", "FFAAAACC"},
        {"80ff8800", "80FF8800", "FF8800", "80FF8800"},
        {"ABZ", "AB", "E6E6E6", "FFE6E6E6"},  // restored
        {"12345", "12345", "E6E6E6", "FFE6E6E6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Resets the shared picker so that a restored entry has a known colour to return to and no
        // case inherits the previous one's result.
        picker.setColor(QColor(230, 230, 230));
        delegate.calls.clear();
        picker.hexField()->setFocus();
        picker.hexField()->selectAll();
        QTest::keyClicks(picker.hexField(), c.typed);
        EXPECT_EQ(picker.hexField()->text(), c.fieldWhileTyping);
        // Ends the editing by a direct call, so the outcome doesn't depend on focus moving to
        // another widget.
        picker.hexFieldDidEndEditing();
        EXPECT_EQ(picker.hexField()->text(), c.endText);
        EXPECT_EQ(hexARGBString(picker.color()), c.colour);
        // Hex entry changes the colour without calling the delegate, unlike an edit in a channel
        // row, which reports a change.
        EXPECT_EQ(delegate.calls, QStringList());
    }
}

TEST_F(ColorPickerTest, SixthDigitAppliesAtOnceAndAHalfTransparentColourRestoresItsEightDigits) {
    picker.setColor(QColor(230, 230, 230));
    picker.hexField()->selectAll();
    // The typing passes through ff8, which would be a valid short form, yet the colour is still
    // the old one after five digits. Short forms wait for the end of editing; the sixth digit does
    // not.
    QTest::keyClicks(picker.hexField(), QStringLiteral("ff880"));
    EXPECT_EQ(hexString(picker.color()), QStringLiteral("E6E6E6"));
    QTest::keyClicks(picker.hexField(), QStringLiteral("0"));
    EXPECT_EQ(hexString(picker.color()), QStringLiteral("FF8800"));
    EXPECT_EQ(row(0)->textField()->text(), QStringLiteral("255"));  // the rows follow

    // An alpha of 128 is 80 in hex. When the unreadable zz is thrown away, the field returns to
    // all eight digits because the colour is not opaque.
    picker.setColor(QColor(255, 136, 0, 128));
    picker.hexField()->setText(QStringLiteral("zz"));
    picker.hexFieldDidEndEditing();
    EXPECT_EQ(picker.hexField()->text(), QStringLiteral("80FF8800"));
}

TEST_F(ColorPickerTest, GreyHexInGrayscaleStaysAndOtherHexSwitchesToRGB) {
    picker.setPickerType(VQColorPicker::PickerType::grayscale);
    // Equal channels can be shown by the single grey row, so the type is kept. FF8800 has no grey
    // equivalent, so the picker has to change its type to hold it, and its rows are rebuilt with R
    // first.
    picker.hexField()->setText(QStringLiteral("777777"));
    picker.hexFieldDidEndEditing();
    EXPECT_EQ(picker.pickerType(), VQColorPicker::PickerType::grayscale);
    picker.hexField()->setText(QStringLiteral("ff8800"));
    picker.hexFieldDidEndEditing();
    EXPECT_EQ(picker.pickerType(), VQColorPicker::PickerType::rgb);
    EXPECT_EQ(row(0)->titleLabel()->text(), QStringLiteral("R"));
}

TEST_F(ColorPickerTest, ChannelEditsKeepTheAlpha) {
    picker.setPickerType(VQColorPicker::PickerType::grayscale);
    picker.setColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f));
    delegate.calls.clear();
    // The grey row counts in percent, so 50 means 0.5 in red, green and blue alike. The alpha of
    // 0.5 is not part of that row and has to survive the edit.
    type(0, QStringLiteral("50"));
    EXPECT_NEAR(picker.color().redF(), 0.5, 0.001);
    EXPECT_EQ(picker.color().redF(), picker.color().blueF());
    EXPECT_NEAR(picker.color().alphaF(), 0.5, 0.001);
    // Typing two digits and pressing Return makes one call in total, not one per key.
    ASSERT_EQ(delegate.calls.size(), 1);

    picker.setPickerType(VQColorPicker::PickerType::hsb);
    picker.setColor(QColor::fromRgbF(1, 0, 0, 0.5f));
    // The hue row counts in degrees, so 120 turns red into green. The alpha comes after the three
    // HSB rows, at index 3, and shows 0.5 as 50.
    type(0, QStringLiteral("120"));  // hue to green
    EXPECT_NEAR(picker.color().greenF(), 1, 0.02);
    EXPECT_NEAR(picker.color().alphaF(), 0.5, 0.001);
    EXPECT_EQ(row(3)->textField()->text(), QStringLiteral("50"));  // the alpha row
    EXPECT_EQ(row(0)->textField()->text(), QStringLiteral("120"));
}

TEST_F(ColorPickerTest, ToggleCyclesAndEveryReloadIsReported) {
    using Type = VQColorPicker::PickerType;
    // Starting from a fixed type makes the three clicks a full round: RGB, HSB and back to
    // grayscale. A change of type logs a reload and no colour change.
    picker.setPickerType(Type::grayscale);
    delegate.calls.clear();
    std::vector<Type> seen;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(picker.typeToggleButton(), Qt::LeftButton);
        seen.push_back(picker.pickerType());
    }
    EXPECT_EQ(seen, (std::vector<Type>{Type::rgb, Type::hsb, Type::grayscale}));
    EXPECT_EQ(delegate.calls, QStringList({"reload", "reload", "reload"}));
    EXPECT_EQ(picker.channelRows().size(), 2u);  // grey and alpha
    // The clicks never reach CMYK, so it is set directly; toggling from there leads to grayscale.
    picker.setPickerType(Type::cmyk);
    picker.toggleType();
    EXPECT_EQ(picker.pickerType(), Type::grayscale);
}

TEST_F(ColorPickerTest, DropperReportsItsEndBeforeTheColourOncePerCommit) {
    picker.setColor(QColor(230, 230, 230));
    picker.startDropper();
    // This pointer is used again after later starts, so the test also relies on the loupe window
    // being hidden and reused when the dropper ends, not replaced.
    VQColorMagnifierWindow* loupe = picker.magnifierWindow()->window();
    ASSERT_NE(loupe, nullptr);
    EXPECT_TRUE(loupe->isVisible());
    EXPECT_EQ(loupe->geometry(), QRect(10 - 250, 10 - 250, 500, 500));  // centred on the pointer

    // A plain arrow moves the pointer by 1 and Shift by 5. Across, 10 + 1 + 4 x 5 = 31; down, 10 +
    // 2 x 5 = 20. One step back to the left lands on the green pixel at (30, 20), and the window
    // moves along with the pointer.
    QTest::keyClick(loupe, Qt::Key_Right);
    EXPECT_EQ(cursor, QPoint(11, 10));
    QTest::keyClick(loupe, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(loupe, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(loupe, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(loupe, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(loupe, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(loupe, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(cursor, QPoint(31, 20));
    QTest::keyClick(loupe, Qt::Key_Left);
    EXPECT_EQ(loupe->pos(), QPoint(30 - 250, 20 - 250));
    EXPECT_EQ(loupe->displayImage().pixelColor(102, 102), QColor(Qt::green));  // the centre, enlarged

    // Drops the calls logged since the start, so the list holds just what the commit causes. The
    // end comes before the colour, so an owner handling the change already knows the dropper is
    // over.
    delegate.calls.clear();
    QTest::keyClick(loupe, Qt::Key_Space);
    EXPECT_EQ(delegate.calls, QStringList({"end", "change FF00FF00"}));
    EXPECT_FALSE(loupe->isVisible());
    EXPECT_EQ(picker.pickerType(), VQColorPicker::PickerType::rgb);

    // The pointer has not moved since the Space commit, so both keys pick the same green pixel.
    // The log is cleared after the start here, which removes the start call.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        picker.startDropper();
        delegate.calls.clear();
        QTest::keyClick(loupe, key);
        EXPECT_EQ(delegate.calls, QStringList({"end", "change FF00FF00"}));
    }
    picker.startDropper();
    delegate.calls.clear();
    QTest::keyClick(loupe, Qt::Key_Escape);
    EXPECT_EQ(delegate.calls, QStringList({"end"}));  // no colour
    EXPECT_FALSE(loupe->isVisible());
}

TEST(HSBPickerView, WhiteToHueAcrossBlackAtTheBottom) {
    HSBPickerView view;
    view.resize(100, 100);
    // A third of the hue circle is green. The samples sit a little inside the corners, where the
    // gradient has not quite reached its end colours, hence the tolerances.
    view.setHue(1.0 / 3);
    const QImage image = testing::render(view, 1);
    EXPECT_LE(testing::pixelAt(image, 50, 98.5).value(), 10);  // black along the bottom
    const QColor topRight = testing::pixelAt(image, 95, 3);
    EXPECT_GT(topRight.green(), 230);
    EXPECT_LT(topRight.red(), 40);
    const QColor topLeft = testing::pixelAt(image, 5, 3);
    // The smallest of the three channels must be high, which rules out a tint that a bright single
    // channel would hide.
    EXPECT_GT(std::min({topLeft.red(), topLeft.green(), topLeft.blue()}), 220);
}

// A desktop picker that answers at once with `answer`.
class FakePickBackend : public LoupeBackend {
public:
    // The answer is fixed when the backend is built; an empty optional plays the part of a
    // cancelled pick.
    explicit FakePickBackend(std::optional<QColor> answer) : answer_(answer) {}
    bool showsLoupeWindow() const override { return false; }
    // Calls back before it returns, so the picker must have announced its start before it asks,
    // and must cope with being answered inside its own call.
    void pickColor(QObject*, std::function<void(std::optional<QColor>)> done) override { done(answer_); }

private:
    std::optional<QColor> answer_;
};

TEST(ColorPickerDropper, TheDesktopsPickerAnswersWithoutAWindowOfOurs) {
    VQColorPicker picker;
    RecordingPickerDelegate delegate;
    picker.setDelegate(&delegate);
    picker.setColor(QColor(230, 230, 230));
    picker.setLoupeBackend(std::make_unique<FakePickBackend>(QColor(0, 0, 255)));
    EXPECT_FALSE(picker.dropperButton()->isHidden());
    // With showsLoupeWindow() false the picker asks the backend for a colour and creates no loupe
    // window, yet the delegate sees the same start, end and change order.
    QTest::mouseClick(picker.dropperButton(), Qt::LeftButton);
    EXPECT_EQ(picker.magnifierWindow()->window(), nullptr);
    EXPECT_EQ(delegate.calls, QStringList({"start", "end", "change FF0000FF"}));

    // No answer (cancelled, or no portal): the colour stays.
    delegate.calls.clear();
    picker.setLoupeBackend(std::make_unique<FakePickBackend>(std::nullopt));
    picker.startDropper();
    EXPECT_EQ(delegate.calls, QStringList({"start", "end"}));
    // The blue left by the first pick is still there, so the empty answer neither changed nor
    // reset the colour.
    EXPECT_EQ(hexString(picker.color()), QStringLiteral("0000FF"));
}

TEST(ColorPickerDropper, HiddenWithoutABackend) {
    VQColorPicker picker;
    picker.setLoupeBackend(nullptr);
    EXPECT_TRUE(picker.dropperButton()->isHidden());
}

// Keeps the picked colours; cancelling and flag changes are ignored because the test below commits
// once and checks the pick alone.
class RecordingMagnifierDelegate : public VQColorMagnifierWindowDelegate {
public:
    void colorMagnifierDidSelect(VQColorMagnifierWindowController*, const QColor& color) override {
        picked.push_back(color);
    }
    void colorMagnifierDidCancel(VQColorMagnifierWindowController*) override {}
    void colorMagnifierFlagsChanged(VQColorMagnifierWindowController*) override {}
    std::vector<QColor> picked;
};

// Runs on an X server (Xvfb in the test run); skipped on the offscreen platform.
TEST(LoupeOnX11, ReadsAWindowOfKnownColour) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server";
    }
    const QColor known(12, 200, 99);
    // Without a frame the window's contents fill exactly 100 to 300 on both axes, which puts the
    // sampled point (200, 200) in the middle of the known colour.
    QWidget target(nullptr, Qt::FramelessWindowHint);
    target.setAutoFillBackground(true);
    QPalette palette = target.palette();
    palette.setColor(QPalette::Window, known);
    target.setPalette(palette);
    target.setGeometry(100, 100, 200, 200);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    std::unique_ptr<LoupeBackend> backend = LoupeBackend::forPlatform();
    ASSERT_NE(backend, nullptr);
    ASSERT_TRUE(backend->showsLoupeWindow());
    backend->setCursorPosition(QPoint(200, 200));
    // The pointer is moved by the X server, so the new position may not be readable at once; the
    // test polls for it before it captures anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->cursorPosition() == QPoint(200, 200); }, 10000));
    // The server draws the window in its own time; wait until a capture shows it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return backend->grabScreen(QPoint(200, 200)).image.pixelColor(200, 200) == known; }, 10000));

    // The controller now owns the backend and the local pointer is empty, so later checks go
    // through controller.backend().
    VQColorMagnifierWindowController controller(std::move(backend));
    RecordingMagnifierDelegate delegate;
    controller.setPickerDelegate(&delegate);
    controller.showWindow();
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(controller.window()->displayImage().pixelColor(102, 102), known);
    // Five pixels to the right is still well inside the target window, so the commit has to yield
    // the same colour.
    controller.window()->nudge(5, 0);
    EXPECT_EQ(controller.backend().cursorPosition(), QPoint(205, 200));
    controller.window()->commitWithColor();
    EXPECT_EQ(delegate.picked, std::vector<QColor>{known});
    controller.close();
}

}  // namespace
}  // namespace plimo::app
