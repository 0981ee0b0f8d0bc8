/*
 * Checks two views that draw through layers: a text field that cuts its string to its width and an
 * image view that fades between images. Most tests read the layers directly instead of painting,
 * and one grabs the painted field to compare its ink with the measured width. For the text field,
 * two things must be kept apart: the string it was given, which stays whole, and the text in its
 * layer, which is derived from it and rebuilt as the field changes.
 */
#include "OrbelAppKit/Core/Sources/Components/LayeredImageView/LayeredImageView.h"
#include "OrbelAppKit/Core/Sources/Components/LayeredTextField/LayeredTextField.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/QuartzCore/CAAnimation.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A bitmap with nothing drawn on it, enough for a test that only asks whether the same image comes
// back.
CGImageRef picture(int width, int height)
{
    return CGBitmapContextCreateImage(CGContexts::createRGBBitmapContext(width, height));
}

// Reads the text the layer holds, not the field's own string. It is empty both without a layer and
// without text, so tests that care about the difference ask for textLayer() itself.
std::string shown(const LayeredTextField& field)
{
    const auto text = field.textLayer();
    return text && text->attributedString() ? text->attributedString()->string() : std::string();
}

} // namespace

TEST(LayeredTextField, StartsEmptyWithTheDefaultAttributes)
{
    LayeredTextField field(CGRectMake(0, 0, 200, 20));
    EXPECT_EQ(shown(field), "");
    ASSERT_TRUE(field.attributes());
    const NSAttributeDictionary& attributes = *field.attributes();
    EXPECT_EQ(attributes.size(), 3u);
    // std::get throws if the attribute holds another type, so the type is checked along with the
    // size.
    EXPECT_EQ(std::get<CTFontRef>(attributes.at(NSFontAttributeName))->size(), 13);
    EXPECT_EQ(std::get<CTParagraphStyleRef>(attributes.at(NSParagraphStyleAttributeName))->alignment,
              kCTTextAlignmentLeft);
}

TEST(LayeredTextField, ShowsTheTextCutToItsWidth)
{
    LayeredTextField field(CGRectMake(0, 0, 400, 20));
    const std::string title = "A fairly long name of a movie file that was grabbed.mov";
    field.setString(title);
    EXPECT_EQ(shown(field), title);

    field.setFrameSize({80, 20});
    const std::string narrow = shown(field);
    // The cut text is compared by length and ending only, since where the cut falls depends on the
    // font.
    EXPECT_LT(narrow.size(), title.size());
    EXPECT_EQ(narrow.substr(narrow.size() - 3), "...");
    // The full string has to survive the cut, or widening the field again could not bring the
    // whole title back.
    EXPECT_EQ(field.string(), title);

    field.setFrameSize({400, 20});
    EXPECT_EQ(shown(field), title);

    // A move that keeps the width still refreshes.
    field.textLayer()->setAttributedString(nullptr);
    // The layer's text was just removed by hand, so it can only return if the move builds it
    // again.
    field.setFrameOrigin({5, 5});
    EXPECT_EQ(shown(field), title);
}

// What is measured is what is drawn: the cut text's ink ends where its measured width does, so
// the "..." is seen rather than clipped by the field's edge.
TEST(LayeredTextField, DrawnTextIsAsWideAsMeasured)
{
    LayeredTextField field(CGRectMake(0, 0, 300, 24));
    field.setAttributes(NSTextAttributes(std::nullopt, 15, NSColor::blackColor(), NSTextAlignment::Left).dictionary());
    field.setString("A holiday movie with a rather long title, cut to fit its field.mov");
    const auto text = field.textLayer()->attributedString();
    ASSERT_TRUE(text);
    // Measures the text as already cut, with the attributes the layer uses, not the full string.
    const CGFloat measured = NSAttributedString(text->string(), text->attributes()).size().width;
    const QImage image = field.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Stays -1 if no ink is found, which the assertion below turns into a failure for a blank
    // picture.
    int rightmost = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 128)
                rightmost = std::max(rightmost, x);
    ASSERT_GE(rightmost, 0);
    // Compares a pixel column with a width in points, which agree at a device pixel ratio of 1.
    // The margin allows for space beside the last glyph and for soft edges.
    EXPECT_NEAR(rightmost, measured, 4);
}

TEST(LayeredTextField, AlignmentChangesOnlyTheLayer)
{
    LayeredTextField field(CGRectMake(0, 0, 200, 20));
    field.setString("Title");
    const auto before = field.textLayer()->attributedString();
    field.setAlignmentMode(kCAAlignmentCenter);
    EXPECT_EQ(field.alignmentMode(), kCAAlignmentCenter);
    // The layer must still hold the very same text object, which shows that changing the alignment
    // did not rebuild it.
    EXPECT_EQ(field.textLayer()->attributedString(), before);
    field.setAttributes(std::nullopt);
    EXPECT_EQ(shown(field), "Title");
    // Resetting the attributes does rebuild the text, so the words match but the object is a new
    // one.
    EXPECT_NE(field.textLayer()->attributedString(), before);
}

TEST(LayeredTextField, FromAnInterfaceFileItWaitsForAwake)
{
    LayeredTextField field;
    EXPECT_FALSE(field.textLayer());
    // Set while there is no layer to show it, so the field has to store the string until
    // awakeFromNib() creates one.
    field.setString("Kept");
    field.awakeFromNib();
    ASSERT_TRUE(field.textLayer());
    EXPECT_EQ(field.string(), "Kept");
}

TEST(LayeredImageView, BlackUntilGivenAnImage)
{
    LayeredImageView view(CGRectMake(0, 0, 160, 90));
    EXPECT_FALSE(view.image());
    ASSERT_TRUE(view.backgroundColor());
    EXPECT_EQ(view.imageLayer()->contentsGravity(), kCAGravityResizeAspect);
    const CGImageRef image = picture(40, 40);
    view.setImage(image);
    EXPECT_EQ(view.image(), image);
}

TEST(LayeredImageView, ContentChangesFade)
{
    LayeredImageView view(CGRectMake(0, 0, 160, 90));
    const auto fade = view.actionForLayer(*view.imageLayer(), "contents");
    // The action is an optional that holds a pointer, so both have to be checked before the
    // pointer is used.
    ASSERT_TRUE(fade && *fade);
    const auto* transition = dynamic_cast<const CATransition*>(fade->get());
    ASSERT_TRUE(transition);
    EXPECT_DOUBLE_EQ(transition->duration(), 0.5);
    EXPECT_EQ(transition->type(), kCATransitionFade);
    // Only a change of contents fades; for other keys the view offers no action.
    EXPECT_FALSE(view.actionForLayer(*view.imageLayer(), "backgroundColor"));
    // Asks through the layer this time, which finds the action only if the layer is connected to
    // its view.
    EXPECT_EQ(view.imageLayer()->actionForKey("contents").get() != nullptr, true);

    view.setAnimationDuration(0);
    // A duration of zero removes the action altogether, so a new image appears at once.
    EXPECT_FALSE(view.actionForLayer(*view.imageLayer(), "contents"));
}
