/*
 * Checks a number formatter that has a default for empty text, and a stepper that adds to or
 * subtracts from the number in a text field. The formatter tests pass text to getObjectValue and
 * look first at whether the text was accepted, then at the number it gave. The stepper tests click
 * through a fixture in which the stepper changes its field and the field's action makes an owner
 * note the value. Both classes are also set by key, where a value of the wrong kind must return
 * false and leave the old one.
 */
#include "OrbelAppKit/Core/Sources/Components/IncrementStepper/IncrementStepper.h"
#include "OrbelAppKit/Core/Sources/Components/NumberFormatter/NumberFormatter.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSObjectValue+Extension.h"
#include "Platform/AppKit/NSTextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Performs the field's action and notes the field's value at that moment.
class Owner : public NSResponder {
public:
    explicit Owner(NSControl& field)
    {
        // The action keeps a reference to the field and to this object, so the field must outlive
        // the owner and the owner must stay where it was built.
        registerAction("fieldChanged:", [this, &field](NSObject*) { seen.push_back(field.doubleValue()); });
    }
    std::vector<double> seen;
};

// Wires stepper to field and field to owner, so that one click runs the whole chain. The action
// name must match the one Owner registers, or nothing is noted in seen.
struct StepperFixture {
    StepperFixture()
    {
        field.setTarget(&owner);
        field.setAction("fieldChanged:");
        stepper.setControl(&field);
    }
    void up() { stepper.stepUp(); }
    void down() { stepper.stepDown(); }
    NSTextField field{CGRectMake(0, 0, 80, 22)};
    IncrementStepper stepper{CGRectMake(0, 0, 19, 27)};
    // Declared after the field, because members are built in that order and this one takes a
    // reference to it. It is also destroyed first.
    Owner owner{field};
};

} // namespace

TEST(NumberFormatter, EmptyTextReadsAsTheDefault)
{
    struct Case {
        bool useDefault;
        std::string text;
        bool accepted;
        std::optional<double> number; // none: no number object (the platform's empty value)
    };
    // The limits are 10 to 20 and the default is 5. Empty text gives 5 although typed text of that
    // size would be refused, as "3" is.
    const std::vector<Case> cases = {
        {true, "", true, 5}, // the default even below the minimum of 10
        {true, " ", true, std::nullopt}, // spaces are not empty: the platform's reading
        {true, "12", true, 12},
        {true, "3", false, std::nullopt}, // below the minimum
        {true, "25", false, std::nullopt}, // above the maximum
        {false, "20", true, 20},
    };
    for (const Case& c : cases) {
        NumberFormatter formatter;
        formatter.minimum = 10;
        formatter.maximum = 20;
        formatter.setUseDefaultValue(c.useDefault);
        formatter.setDefaultValue(5);
        std::string error;
        // Two levels of result: no value means the text was refused, while a value with a null
        // number means it was accepted but reads as nothing.
        const auto value = formatter.getObjectValue(c.text, &error);
        ASSERT_EQ(value.has_value(), c.accepted) << "'" << c.text << "' " << c.useDefault;
        if (!value)
            continue;
        ASSERT_EQ(value->number() != nullptr, c.number.has_value()) << "'" << c.text << "'";
        if (c.number) {
            EXPECT_DOUBLE_EQ(value->number()->doubleValue(), *c.number);
        }
    }
}

TEST(NumberFormatter, WithoutTheDefaultEmptyTextGoesToThePlatform)
{
    NumberFormatter formatter;
    formatter.minimum = 10;
    // Set but not switched on: setUseDefaultValue is not called here, so the 5 must not appear in
    // the result.
    formatter.setDefaultValue(5);
    NSNumberFormatter platform;
    platform.minimum = 10;
    std::string error;
    std::string platformError;
    // The expected result is whatever the platform's own formatter gives for the same text and
    // minimum, so the test fixes no particular reading of empty text.
    const auto ours = formatter.getObjectValue("", &error);
    const auto theirs = platform.getObjectValue("", &platformError);
    ASSERT_EQ(ours.has_value(), theirs.has_value());
    EXPECT_EQ(error, platformError);
    if (ours) {
        EXPECT_EQ(ours->number() != nullptr, theirs->number() != nullptr);
        if (ours->number()) {
            EXPECT_NE(ours->number()->doubleValue(), 5);
        }
    }
}

TEST(NumberFormatter, InterfaceFilesSetItsKeys)
{
    NumberFormatter formatter;
    EXPECT_TRUE(formatter.setValueForKey(NSObjectValue(true), "useDefaultValue"));
    EXPECT_TRUE(formatter.setValueForKey(NSObjectValue(2.5), "defaultValue"));
    EXPECT_TRUE(formatter.useDefaultValue());
    EXPECT_DOUBLE_EQ(formatter.defaultValue(), 2.5);
    EXPECT_EQ(formatter.valueForKey("useDefaultValue"), NSObjectValue(true));
    EXPECT_EQ(formatter.valueForKey("defaultValue"), NSObjectValue(2.5));
    EXPECT_FALSE(formatter.setValueForKey(NSObjectValue("3"), "defaultValue")) << "not a number";
    // A null value is refused rather than read as false; the checks below find the flag still
    // true.
    EXPECT_FALSE(formatter.setValueForKey(NSObjectValue(), "useDefaultValue")) << "not a number";
    EXPECT_EQ(formatter.valueForKey("defaultValue"), NSObjectValue(2.5));
    EXPECT_EQ(formatter.valueForKey("useDefaultValue"), NSObjectValue(true));
    EXPECT_TRUE(formatter.valueForKey("noSuchKey").isNull());
    EXPECT_FALSE(formatter.setValueForKey(NSObjectValue(1), "noSuchKey"));
}

TEST(IncrementStepper, InterfaceFilesSetItsPlacesAndStepAsNumbersAndTheStepperKeysStillReachIt)
{
    IncrementStepper stepper(CGRectMake(0, 0, 19, 27));
    // These are the starting values, 2 places and a step of 0.1, on which the expected numbers of
    // the clicking tests rest.
    EXPECT_EQ(stepper.valueForKey("places"), NSObjectValue(2));
    EXPECT_EQ(stepper.valueForKey("incrementValue"), NSObjectValue(0.1));
    EXPECT_FALSE(stepper.setValueForKey(NSObjectValue("3"), "places")) << "not a number";
    EXPECT_FALSE(stepper.setValueForKey(NSObjectValue(), "incrementValue")) << "not a number";
    EXPECT_EQ(stepper.places(), 2);
    EXPECT_DOUBLE_EQ(stepper.incrementValue(), 0.1);
    EXPECT_TRUE(stepper.setValueForKey(NSObjectValue(3), "places"));
    EXPECT_TRUE(stepper.setValueForKey(NSObjectValue(0.5), "incrementValue"));
    EXPECT_EQ(stepper.places(), 3);
    EXPECT_DOUBLE_EQ(stepper.incrementValue(), 0.5);
    EXPECT_EQ(stepper.valueForKey("places"), NSObjectValue(3));
    EXPECT_EQ(stepper.valueForKey("incrementValue"), NSObjectValue(0.5));

    // This key is not one of the stepper's own two numbers. It must still be passed on to the
    // control, and be readable again by the same name.
    EXPECT_TRUE(stepper.setValueForKey(NSObjectValue(false), "enabled"));
    EXPECT_FALSE(stepper.isEnabled());
    EXPECT_EQ(stepper.valueForKey("enabled"), NSObjectValue(false));
    EXPECT_TRUE(stepper.valueForKey("noSuchKey").isNull());
    EXPECT_FALSE(stepper.setValueForKey(NSObjectValue(1), "noSuchKey"));
}

// The control outlet by name, as an interface file connects it: a weak reference to a control.
TEST(IncrementStepper, ItsControlIsReachableByNameAndHeldWeakly)
{
    IncrementStepper stepper(CGRectMake(0, 0, 19, 27));
    EXPECT_TRUE(stepper.valueForKey("control").isNull());
    auto field = std::make_unique<NSTextField>(CGRectMake(0, 0, 80, 22));
    field->setDoubleValue(1);
    EXPECT_TRUE(stepper.setValueForKey(weakObjectValue(field.get()), "control"));
    EXPECT_EQ(stepper.control(), field.get());
    EXPECT_EQ(referencedObjectOfClass<NSTextField>(stepper.valueForKey("control")), field.get());
    stepper.stepUp();
    // From 1 with the starting step of 0.1. The tolerance is there because 0.1 has no exact binary
    // form.
    EXPECT_NEAR(field->doubleValue(), 1.1, 1e-9);

    // Neither an object that is not a control nor a plain number may replace the outlet; the field
    // connected before stays.
    NSObject notAControl;
    EXPECT_FALSE(stepper.setValueForKey(weakObjectValue(&notAControl), "control"));
    EXPECT_FALSE(stepper.setValueForKey(NSObjectValue(2), "control"));
    EXPECT_EQ(stepper.control(), field.get());
    // Destroys the field while the stepper still refers to it. The reference must then read as
    // null, both directly and by key, instead of pointing at a dead object.
    field.reset();
    EXPECT_EQ(stepper.control(), nullptr);
    EXPECT_TRUE(stepper.valueForKey("control").isNull());
}

// The shown number is rounded to the stepper's places before the step is applied: 1.234 becomes
// 1.23, then 1.33 upwards or 1.13 downwards. Without the rounding the result would be 1.334, far
// outside the tolerance.
TEST(IncrementStepper, StepsRoundThenAddOrSubtract)
{
    struct Case {
        double shown;
        std::vector<int> clicks; // +1 up, -1 down
        double expected;
    };
    const std::vector<Case> cases = {
        {1.234, {+1}, 1.33}, {1.234, {-1}, 1.13}, {1.0, {+1, +1}, 1.2}, {1.0, {-1, -1}, 0.8}, {1.0, {+1, -1}, 1.0},
    };
    for (const Case& c : cases) {
        StepperFixture f;
        f.field.setDoubleValue(c.shown);
        for (int click : c.clicks)
            click > 0 ? f.up() : f.down();
        EXPECT_NEAR(f.field.doubleValue(), c.expected, 1e-9) << c.shown;
        // Each click sends the action once, so the owner has noted as many values as there were
        // clicks.
        EXPECT_EQ(f.owner.seen.size(), c.clicks.size());
        EXPECT_FALSE(f.stepper.valueWraps());
    }
}

TEST(IncrementStepper, FormatterLimitsClampWithTheMinimumLast)
{
    struct Case {
        std::optional<double> minimum;
        std::optional<double> maximum;
        double shown;
        int click;
        double expected;
    };
    // 9.95 + 0.1 is 10.05 and is cut to 10; 0.05 - 0.1 is below zero and is raised to 0. With
    // minimum 8 and maximum 5, 6.1 is first cut to 5 and then raised to 8; the other order would
    // end at 5. A missing limit leaves the sum alone.
    const std::vector<Case> cases = {
        {std::nullopt, 10, 9.95, +1, 10},
        {0, std::nullopt, 0.05, -1, 0},
        {8, 5, 6, +1, 8},
        {std::nullopt, std::nullopt, 100, +1, 100.1},
    };
    for (const Case& c : cases) {
        StepperFixture f;
        auto formatter = std::make_shared<NumberFormatter>();
        formatter->numberStyle = NSNumberFormatterStyle::Decimal;
        formatter->minimum = c.minimum;
        formatter->maximum = c.maximum;
        f.field.setFormatter(formatter);
        f.field.setDoubleValue(c.shown);
        c.click > 0 ? f.up() : f.down();
        EXPECT_NEAR(f.field.doubleValue(), c.expected, 1e-9) << c.shown;
    }
}

TEST(IncrementStepper, ActionSeesTheNewValueOnce)
{
    StepperFixture f;
    f.field.setDoubleValue(2);
    f.up();
    // Stops the test here if nothing was noted, since the next line reads the first entry. That
    // entry must be 2.1: a 2 would mean the action ran before the field was changed.
    ASSERT_EQ(f.owner.seen.size(), 1u);
    EXPECT_NEAR(f.owner.seen[0], 2.1, 1e-9);

    // Without a control, clicks do nothing.
    IncrementStepper lonely(CGRectMake(0, 0, 19, 27));
    lonely.stepUp();
    EXPECT_EQ(lonely.doubleValue(), lonely.maxValue());
}

TEST(IncrementStepper, StepSizeIsReadAtEachClick)
{
    StepperFixture f;
    f.field.setDoubleValue(1);
    // Changed after the stepper was connected to its field, and the very next click must use it: 1
    // + 0.5 gives 1.5.
    f.stepper.setIncrementValue(0.5);
    f.up();
    EXPECT_NEAR(f.field.doubleValue(), 1.5, 1e-9);
}
