/*
 * Archives a small object that holds an image, reads it back and compares the pictures, with the
 * image stored as PNG data under a key. The object records what it found while decoding, and the
 * tests inspect that record.
 */
#include "OrbelGraphics/Drawing/NSCoder+Drawing.h"
#include "tests/Drawing/DrawingTestSupport.h"

using namespace DrawingTest;

namespace {

// A thumbnail holder that archives its image the way the libraries would.
class Thumbnail : public NSObject, public NSCoding {
public:
    CGImageRef image;
    std::string note;
    CGImageRef decoded;
    // Tells an absent key from one whose data failed to decode, since decoded is null in both
    // cases.
    bool hadImageKey = false;

    void encodeWithCoder(NSCoder& coder) const override
    {
        encodeCGImageAsPNG(coder, image, "image");
        coder.encodeObject(NSObjectValue(note), "note");
    }
    // Returning null makes the whole round trip come back empty, so text accepted as an image
    // fails the tests at their first check of the result.
    static std::shared_ptr<Thumbnail> initWithCoder(NSCoder& coder)
    {
        auto thumbnail = std::make_shared<Thumbnail>();
        thumbnail->hadImageKey = coder.containsValueForKey("image");
        thumbnail->decoded = decodeCGImagePNGForKey(coder, "image");
        // A key that holds text is no image.
        if (decodeCGImagePNGForKey(coder, "note"))
            return nullptr;
        return thumbnail;
    }
};

// Runs before main, so the class name is known to the archiver before a test starts.
const bool registered = NSKeyedArchiver::registerClass<Thumbnail>("DrawingTest.Thumbnail");

std::shared_ptr<Thumbnail> roundTrip(const CGImageRef& image)
{
    auto thumbnail = std::make_shared<Thumbnail>();
    thumbnail->image = image;
    thumbnail->note = "a note";
    const auto data = NSKeyedArchiver::archivedDataWithRootObject(NSObjectValue(thumbnail));
    if (!data)
        return nullptr;
    return NSKeyedUnarchiver::unarchivedObjectOfClass<Thumbnail>(*data);
}

} // namespace

TEST(ImageArchiving, ImagesTravelAsPNGData)
{
    ASSERT_TRUE(registered);
    // Not opaque, so the partly transparent colours must survive exactly too.
    const auto image = patternImage(12, 9, false);
    const auto back = roundTrip(image);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->hadImageKey);
    ASSERT_TRUE(back->decoded);
    EXPECT_TRUE(samePixels(*back->decoded, *image));
}

TEST(ImageArchiving, NoImageLeavesTheKeyAbsent)
{
    const auto back = roundTrip(nullptr);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->hadImageKey);
    EXPECT_FALSE(back->decoded);
}
