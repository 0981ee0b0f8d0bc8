/*
 * Exercises the values that controls hold and the way typing, clicks and bindings change them.
 * Most tests build one control on the stack, change it through a setter, a helper or a simulated
 * mouse event, and read it back through another accessor, so a conversion is tested as well as the
 * storage. In the binding tests a small key-value model sits on the other side, and a value is
 * followed from model to control and back. Tests that count actions make a recorder the control's
 * target and compare its count before and after each gesture.
 */
#include "ControlTestSupport.h"

#include "OrbelAppKit/Core/Sources/Extensions/HexNSColorTransformer.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSButton+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSColor+Hex.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSColorWell+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSControl+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSSegmentedControl+Extension.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSNumberFormatter.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSTextField.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <cmath>
#include <optional>
#include <gtest/gtest.h>

using ControlTest::ActionRecorder;

namespace {

// A model object with two keys that bindings can observe and write.
class Settings : public NSObject {
public:
    // Hands out the interval as a number and the colour as a string. An unknown key gives an empty
    // value.
    NSObjectValue valueForKey(const std::string& key) const override
    {
        if (key == "interval")
            return m_interval;
        if (key == "colour")
            return m_colour;
        return {};
    }
    // Accepts a value only when both the key and the kind of value match: a number for "interval",
    // a string for "colour". Anything else returns false and changes nothing.
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override
    {
        if (key == "interval" && value.number()) {
            // The assignment runs inside the closure so that the change is made as part of the
            // key's change and observers of "interval" can follow it. Assigning the member
            // directly would bypass that.
            changeValueForKey(key, [&] { m_interval = value.number()->doubleValue(); });
            ++writes;
            return true;
        }
        if (key == "colour" && value.string()) {
            changeValueForKey(key, [&] { m_colour = *value.string(); });
            ++writes;
            return true;
        }
        return false;
    }
    double interval() const { return m_interval; }
    const std::string& colour() const { return m_colour; }
    int writes = 0;

private:
    // The binding tests expect these starting values: a control bound to "interval" first shows
    // 1.5, and one bound to "colour" first shows #FF0000.
    double m_interval = 1.5;
    std::string m_colour = "#FF0000";
};

} // namespace

TEST(ControlValue, TextsReadAsNumbersFromTheirStartAsThePlatformDoes)
{
    // Each row holds a text and the integer and double it must read as. The integer reading stops
    // at a point or an exponent, so "1e3" is 1 as an integer but 1000 as a double. A blank may
    // come before the sign but not after it, so "- 3" is 0. Too many digits stop at NSIntegerMax,
    // while the double still becomes 1e20.
    const struct {
        const char* text;
        NSInteger integer;
        double real;
    } cases[] = {
        {"3.7", 3, 3.7},
        {"abc", 0, 0},
        {"", 0, 0},
        {"  12px", 12, 12},
        {"-4.5", -4, -4.5},
        {"+8", 8, 8},
        {"1e3", 1, 1000},
        {".5", 0, 0.5},
        {"7abc", 7, 7},
        {"- 3", 0, 0},
        {"99999999999999999999", NSIntegerMax, 1e20},
        {"1e999", 1, HUGE_VAL},
        {"-1e999", -1, -HUGE_VAL},
        {"1e-999", 1, 0},
    };
    // One control serves all rows, so a row would also fail if something of the previous text were
    // left behind.
    NSControl control(CGRectMake(0, 0, 50, 20));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        control.setStringValue(c.text);
        EXPECT_EQ(control.integerValue(), c.integer);
        // This comparison allows a few units of rounding in the last place, and infinity equals
        // itself, so the 1e999 rows can expect HUGE_VAL.
        EXPECT_DOUBLE_EQ(control.doubleValue(), c.real);
        // Reading a number must not tidy the text: "  12px" comes back with its blanks and its
        // unit.
        EXPECT_EQ(control.stringValue(), c.text);
    }
}

TEST(ControlValue, NumbersReadAsThemselvesAndShowTheirShortestText)
{
    NSControl control(CGRectMake(0, 0, 50, 20));
    control.setDoubleValue(3.7);
    EXPECT_EQ(control.integerValue(), 3);
    EXPECT_EQ(control.stringValue(), "3.7");
    control.setDoubleValue(-2.9);
    EXPECT_EQ(control.integerValue(), -2) << "cut toward zero";
    control.setIntegerValue(42);
    EXPECT_EQ(control.stringValue(), "42");
    EXPECT_EQ(control.doubleValue(), 42);
    // An empty object value clears the control, which then reads as empty text and as zero instead
    // of keeping 42.
    control.setObjectValue(NSObjectValue());
    EXPECT_EQ(control.stringValue(), "");
    EXPECT_EQ(control.integerValue(), 0);
}

TEST(ControlValue, EnableAndDisableSetTheValueThenTheFlag)
{
    NSControl control(CGRectMake(0, 0, 50, 20));
    // Starting disabled means the next call has to change the flag as well as the value.
    control.setEnabled(false);
    enableWithDouble(control, 3);
    EXPECT_TRUE(control.isEnabled());
    EXPECT_EQ(control.doubleValue(), 3);
    disableWithString(control, "x");
    EXPECT_FALSE(control.isEnabled());
    EXPECT_EQ(control.stringValue(), "x");
    enableWithCGFloat(control, 0.25);
    // Exact comparison is fine here because 0.25 and 9.5 have exact binary forms.
    EXPECT_EQ(CGFloatValue(control), 0.25);
    setFloat64Value(control, 9.5);
    EXPECT_EQ(float64Value(control), 9.5);
}

TEST(ControlBinding, ShowsTheModelAndWritesWhatTheUserTypesBackByKey)
{
    Settings settings;
    NSTextField field(CGRectMake(0, 0, 80, 22));
    // Binding brings the model's present value across at once, so 1.5 shows before the model has
    // changed.
    field.bind(NSValueBinding, &settings, "interval");
    EXPECT_EQ(field.doubleValue(), 1.5);
    settings.setValueForKey(NSObjectValue(2.5), "interval");
    EXPECT_EQ(field.doubleValue(), 2.5) << "the binding follows the model";

    field.setFormatter(std::make_shared<NSNumberFormatter>());
    // The model refuses a string under "interval", so the typed "4" must have become a number
    // before it is written back. The formatter set just above does that conversion.
    ASSERT_TRUE(field.takeTypedText("4", true));
    EXPECT_EQ(settings.interval(), 4);
    EXPECT_EQ(field.doubleValue(), 4);

    // After this the model goes to 8 while the field keeps the 4 it last showed.
    field.unbind(NSValueBinding);
    settings.setValueForKey(NSObjectValue(8.0), "interval");
    EXPECT_EQ(field.doubleValue(), 4) << "unbound, the field no longer follows";
}

TEST(ControlBinding, ABindingValueGoesToTheModelWhenBoundAndToTheControlOtherwise)
{
    Settings settings;
    NSControl bound(CGRectMake(0, 0, 50, 20));
    bound.bind(NSValueBinding, &settings, "interval");
    // With a binding in place the value is meant for the model. The control shows 2 because the
    // model's change comes back to it.
    setDoubleBindingValue(bound, 2);
    EXPECT_EQ(settings.interval(), 2);
    EXPECT_EQ(bound.doubleValue(), 2) << "the binding brings the value back";

    NSControl unbound(CGRectMake(0, 0, 50, 20));
    // Without a binding there is no model to write to, so the same helper sets the control itself.
    setDoubleBindingValue(unbound, 2);
    EXPECT_EQ(unbound.doubleValue(), 2);
    setStringBindingValue(unbound, "seven");
    EXPECT_EQ(unbound.stringValue(), "seven");
}

TEST(ControlBinding, ATransformerNamedInTheOptionsConvertsBothWays)
{
    // The binding below refers to the transformer only by its name, so the name has to be
    // registered before bind is called.
    HexNSColorTransformer::registerIfNeeded();
    Settings settings;
    NSControl well(CGRectMake(0, 0, 50, 20));
    well.bind(NSValueBinding, &settings, "colour", {{NSValueTransformerNameBindingOption, "HexNSColorTransformer"}});
    // The model holds a string but the control must hold a colour object, which shows that the
    // transformer ran on the way in. The assertion guards the dereference that follows.
    const auto shown = well.objectValue().objectOfClass<NSColor>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(hexString(*shown), "#FF0000");
    // The model ends with the text #00FF00 and the control with the colour made from it, so the
    // two sides keep their different kinds of value after a write too.
    setObjectBindingValue(well, NSObjectValue("#00FF00"), "objectValue");
    EXPECT_EQ(settings.colour(), "#00FF00");
    EXPECT_EQ(hexString(*well.objectValue().objectOfClass<NSColor>()), "#00FF00");
}

TEST(ControlBinding, ABindingToAnObjectThatHasGoneIsDropped)
{
    // The control is declared outside the block so that it outlives the model it is bound to.
    NSControl control(CGRectMake(0, 0, 50, 20));
    {
        Settings settings;
        control.bind(NSValueBinding, &settings, "interval");
        ASSERT_TRUE(control.infoForBinding(NSValueBinding));
    }
    // The model was destroyed at the end of the block. The 3 reaches neither it nor the control,
    // which still has the 1.5 it took when it was bound.
    setDoubleBindingValue(control, 3);
    EXPECT_EQ(control.doubleValue(), 1.5) << "nothing is written through a binding whose object has gone";
}

// Makes a new formatter on each call, so tests share no limits. The nearest whole numbers outside
// its range are 0 and 11, which the refusal test uses.
static std::shared_ptr<NSNumberFormatter> numbersFrom1To10()
{
    auto formatter = std::make_shared<NSNumberFormatter>();
    formatter->minimum = 1;
    formatter->maximum = 10;
    return formatter;
}

TEST(TextField, AFormatterRefusesBadTextAndTheFieldShowsItsValueAgain)
{
    NSTextField field(CGRectMake(0, 0, 80, 22));
    field.setFormatter(numbersFrom1To10());
    ActionRecorder owner;
    owner.handle("changed:");
    field.setTarget(&owner);
    field.setAction("changed:");
    // Blanks around the number are accepted, and the field then holds 5.
    ASSERT_TRUE(field.takeTypedText(" 5 ", true));
    EXPECT_EQ(field.integerValue(), 5);
    EXPECT_EQ(owner.count("changed:"), 1u);
    // One text for each reason to refuse: no number at all, above the maximum, below the minimum,
    // and a number with something after it.
    for (const char* bad : {"abc", "11", "0", "5x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(field.takeTypedText(bad, true));
        EXPECT_EQ(field.integerValue(), 5);
        // Checking the Qt editor as well proves that the refused text was replaced on screen, not
        // just kept out of the value.
        EXPECT_EQ(field.qLineEdit()->text(), "5");
    }
    EXPECT_EQ(owner.count("changed:"), 1u) << "refused text sends nothing";
    // The second argument separates a confirmed entry from leaving the field. The 7 is accepted
    // either way, but with false the action count stays at 1.
    EXPECT_TRUE(field.takeTypedText("7", false));
    EXPECT_EQ(owner.count("changed:"), 1u) << "leaving the field sends nothing by default";
}

TEST(TextField, TextSetOnAFormattedFieldIsReadThroughItsFormatter)
{
    NSTextField field(CGRectMake(0, 0, 80, 22));
    field.setFormatter(numbersFrom1To10());
    field.setStringValue("7");
    EXPECT_EQ(field.integerValue(), 7);
    EXPECT_EQ(field.stringValue(), "7");
    EXPECT_EQ(field.qLineEdit()->text(), "7");
    // A plain control would keep the text "7" and convert it on reading. With a formatter the
    // conversion happens when the text is set, so the stored object is a number.
    ASSERT_NE(field.objectValue().number(), nullptr) << "the field holds the number, not the text";

    field.setStringValue("many"); // refused by the formatter: shown as it was given
    // Text set by code is treated differently from typed text: a refusal does not bring the
    // earlier 7 back.
    EXPECT_EQ(field.stringValue(), "many");
    EXPECT_EQ(field.qLineEdit()->text(), "many");
}

TEST(TextField, ALabelIsNeitherEditableNorSelectable)
{
    // The factory returns a bare pointer and the label gets no parent here, so the test takes
    // ownership to have it deleted.
    std::unique_ptr<NSTextField> label(NSTextField::labelWithString("Frames"));
    EXPECT_FALSE(label->isEditable());
    EXPECT_FALSE(label->isSelectable());
    EXPECT_FALSE(label->drawsBackground());
    EXPECT_TRUE(label->qLineEdit()->isReadOnly());
    EXPECT_EQ(label->stringValue(), "Frames");
}

TEST(SegmentedControl, MinusOneMeansNoSelectionAndNeverIndexes)
{
    NSSegmentedControl control(CGRectMake(0, 0, 120, 24));
    control.setSegmentCount(3);
    EXPECT_EQ(control.selectedSegment(), -1);
    control.setSelectedSegment(1);
    EXPECT_EQ(control.selectedSegment(), 1);
    control.setSelectedSegment(-1);
    EXPECT_EQ(control.selectedSegment(), -1);
    // The indexes just below and just past the three segments, then both ends of the integer
    // range. Setters must ignore them, and getters must answer with empty text, zero or false.
    for (NSInteger outside : {NSInteger(-1), NSInteger(3), NSIntegerMax, NSIntegerMin}) {
        control.setLabel("x", outside);
        control.setWidth(10, outside);
        control.setSelected(true, outside);
        EXPECT_EQ(control.labelForSegment(outside), "");
        EXPECT_EQ(control.widthForSegment(outside), 0);
        EXPECT_FALSE(control.isSelectedForSegment(outside));
        EXPECT_FALSE(control.isEnabledForSegment(outside));
    }
    // The selecting calls in the loop must not have changed the empty selection, even for index
    // -1.
    EXPECT_EQ(control.selectedSegment(), -1);
    // Segment 2 is the last of three, so cutting the count to two removes the selected one.
    control.setSelectedSegment(2);
    control.setSegmentCount(2);
    EXPECT_EQ(control.selectedSegment(), -1) << "a removed segment is no longer selected";
}

TEST(SegmentedControl, AClickSelectsAsTheTrackingModeSaysAndActsAtThePress)
{
    NSSegmentedControl control(CGRectMake(0, 0, 120, 24));
    control.setSegmentCount(3);
    ActionRecorder owner;
    std::vector<NSInteger> selectedAtAction;
    // The selection is noted while the action runs, because in momentary mode it is already gone
    // once the press returns.
    owner.handle("pick:", [&](NSObject*) { selectedAtAction.push_back(control.selectedSegment()); });
    control.setTarget(&owner);
    control.setAction("pick:");
    // Three equal segments of a 120 wide control are 40 each, so x = 100 falls in segment 2, which
    // spans 80 to 120.
    ControlTest::press(control, {100, 12});
    EXPECT_EQ(selectedAtAction, (std::vector<NSInteger>{2}));
    ControlTest::release(control, {100, 12});
    EXPECT_EQ(owner.count("pick:"), 1u);

    // In this mode a press adds to the selection: x = 10 selects segment 0, and segment 2 stays
    // selected from the first press.
    segmentedCell(control)->setTrackingMode(NSSegmentSwitchTracking::SelectAny);
    ControlTest::press(control, {10, 12});
    EXPECT_TRUE(control.isSelectedForSegment(0));
    EXPECT_TRUE(control.isSelectedForSegment(2));

    segmentedCell(control)->setTrackingMode(NSSegmentSwitchTracking::Momentary);
    control.setSelectedSegment(-1);
    // With the selection cleared first, x = 60 hits segment 1. The action sees 1, and afterwards
    // the control reads -1 again.
    ControlTest::press(control, {60, 12});
    EXPECT_EQ(selectedAtAction.back(), 1);
    EXPECT_EQ(control.selectedSegment(), -1) << "a momentary segment lets go after its action";
}

TEST(SegmentedControl, FixedWidthsComeFirstAndTheRestShareWhatIsLeft)
{
    NSSegmentedControl control(CGRectMake(0, 0, 100, 24));
    control.setSegmentCount(3);
    // The fixed 40 leaves 60 for the other two segments, 30 each. The borders are therefore at 40
    // and 70, and the points below lie just beside them. A point past the width of 100 belongs to
    // no segment.
    control.setWidth(40, 0);
    EXPECT_EQ(control.segmentAtPoint({39, 5}), 0);
    EXPECT_EQ(control.segmentAtPoint({41, 5}), 1);
    EXPECT_EQ(control.segmentAtPoint({71, 5}), 2);
    EXPECT_EQ(control.segmentAtPoint({101, 5}), -1);
}

TEST(Button, StatesStepOnOffAndMixedAndReadAsFlags)
{
    NSButton button(CGRectMake(0, 0, 80, 24));
    button.setButtonType(NSButtonType::Switch);
    button.setAllowsMixedState(true);
    // The state expected after each click. The button starts mixed, so the first click turns it
    // on, and the fourth entry shows that the cycle begins again.
    const NSControlStateValue expected[] = {NSOnState, NSOffState, NSMixedState, NSOnState};
    button.setState(NSMixedState);
    for (NSControlStateValue state : expected) {
        button.performClick();
        EXPECT_EQ(button.state(), state);
    }
    // The flag helpers map an empty optional to the mixed state, so "neither" survives the round
    // trip and is not taken for false.
    setBoolState(button, std::nullopt);
    EXPECT_EQ(button.state(), NSMixedState);
    EXPECT_EQ(boolState(button), std::nullopt);
    setBoolState(button, false);
    EXPECT_EQ(boolState(button), false);
    disableWithBoolState(button, true);
    EXPECT_EQ(button.state(), NSOnState);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.integerValue(), 1);
}

TEST(Button, AClickIsAPressAndAReleaseInsideUnlessItActsAtThePress)
{
    NSButton button(CGRectMake(0, 0, 80, 24));
    ActionRecorder owner;
    owner.handle("grab:");
    button.setTarget(&owner);
    button.setAction("grab:");
    ControlTest::press(button, {40, 12});
    EXPECT_EQ(owner.count("grab:"), 0u);
    ControlTest::release(button, {40, 12});
    EXPECT_EQ(owner.count("grab:"), 1u);
    ControlTest::press(button, {40, 12});
    // x = 200 lies beyond the 80 wide button, so this release ends the press without an action.
    ControlTest::release(button, {200, 12});
    EXPECT_EQ(owner.count("grab:"), 1u) << "released outside: no click";

    // The call returns the mask it replaces, which shows that acting on release was the setting
    // until now. From here the press sends the action and the release adds nothing.
    EXPECT_EQ(sendActionOnMask(button, NSEventMaskLeftMouseDown), NSEventMaskLeftMouseUp);
    ControlTest::press(button, {40, 12});
    EXPECT_EQ(owner.count("grab:"), 2u);
    ControlTest::release(button, {40, 12});
    EXPECT_EQ(owner.count("grab:"), 2u);
}

TEST(Button, ImageScalingLivesInTheCell)
{
    NSButton button(CGRectMake(0, 0, 80, 24));
    setImageScaling(button, NSImageScaling::None);
    EXPECT_EQ(button.cell()->imageScaling(), NSImageScaling::None);
    EXPECT_EQ(imageScaling(button), NSImageScaling::None);
}

TEST(ColorWell, TakesGraphicsColoursAndKeepsItsOwnForANullOne)
{
    NSColorWell well(CGRectMake(0, 0, 44, 24));
    setCgcolor(well, CGColorCreateGenericRGB(0, 0, 1, 1));
    EXPECT_EQ(hexString(*well.color()), "#0000FF");
    // A null colour is ignored, so the blue set before remains. A value that is not a colour,
    // tried below, is ignored in the same way.
    setCgcolor(well, nullptr);
    EXPECT_EQ(hexString(*well.color()), "#0000FF");
    // The colours are compared by value, since the two calls need not return the same object.
    EXPECT_TRUE(CGColorEqualToColor(cgcolor(well), well.color()->CGColor()));
    well.setObjectValue(NSObjectValue("not a colour"));
    EXPECT_EQ(hexString(*well.color()), "#0000FF");
}

TEST(Button, AnImageButtonMadeWithoutATitleShowsNoText)
{
    // One 32-bit word per pixel, so a 16 by 16 image needs 256 of them.
    const CGImageRef image = CGImage::create(16, 16, std::vector<std::uint32_t>(16 * 16, 0xff000000));
    struct Case {
        const char* name;
        std::optional<std::string> title; // set before the image; none: the new button's own
        std::string shown;
    };
    // An absent title and an empty one are separate cases: the first never calls setTitle, the
    // second calls it with no text. Both must show nothing, while "Turn" has to survive the image.
    const Case cases[] = {
        {"image alone", std::nullopt, ""},
        {"image and a title", std::string("Turn"), "Turn"},
        {"image and an empty title", std::string(), ""},
    };
    for (const Case& c : cases) {
        NSButton button(CGRectMake(0, 0, 34, 28));
        if (c.title)
            button.setTitle(*c.title);
        button.setImage(image);
        EXPECT_EQ(button.title(), c.shown) << c.name;
        // The Qt button is checked too, because it is what draws the text.
        EXPECT_EQ(button.qButton()->text().toStdString(), c.shown) << c.name;
    }
    // Without an image a new button keeps its placeholder title.
    NSButton plain(CGRectMake(0, 0, 80, 24));
    EXPECT_EQ(plain.qButton()->text().toStdString(), "Button");
}
