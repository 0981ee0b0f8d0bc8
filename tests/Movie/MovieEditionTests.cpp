// The user's turn and mirrors of a picture: the orientation steps, sizes, every pixel of a
// turned and mirrored image, and the archive form.

#include "OrbelFoundation/Core/Sources/Text/NSCoder+Archiving.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEditionCodingState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The array is indexed by the raw value, so its order has to follow the enumeration: Up 0, Down 1,
// Right 2, Left 3. An edition turned left and mirrored horizontally reads "Left H".
std::string text(const MovieEdition& e)
{
    static const char* names[] = {"Up", "Down", "Right", "Left"};
    std::ostringstream out;
    out << names[rawValue(e.orientation)] << (e.horizontalFlipped ? " H" : "") << (e.verticalFlipped ? " V" : "");
    return out.str();
}

// Comparing the texts covers all three fields and makes a failure print both editions in readable
// form.
void expectSame(const MovieEdition& a, const MovieEdition& b)
{
    EXPECT_EQ(text(a), text(b));
}

// Four orientations times two states of each flip: 16 editions, with the identity first.
std::vector<MovieEdition> allEditions()
{
    std::vector<MovieEdition> editions;
    for (Orientation o : {Orientation::Up, Orientation::Down, Orientation::Right, Orientation::Left})
        for (bool h : {false, true})
            for (bool v : {false, true})
                editions.emplace_back(o, h, v);
    return editions;
}

// A w × h image whose every pixel is different: opaque, the red and green channels hold x and y
// counted with y up from the lower left corner.
CGImageRef numberedImage(std::size_t w, std::size_t h)
{
    std::vector<std::uint32_t> pixels(w * h);
    for (std::size_t row = 0; row < h; ++row)
        for (std::size_t x = 0; x < w; ++x) {
            // Row 0 is the top of the image, so the height counted upwards runs against the row:
            // with h = 2, row 0 has yUp 1 and row 1 has yUp 0.
            const std::size_t yUp = h - 1 - row;
            // Alpha is in the top byte, then red, green and blue. Pixel x = 3 gets red 3 * 40 + 10
            // = 130. A side may be at most 7 pixels long: index 6 gives 250, but index 7 would
            // give 290 and spill into the next channel.
            pixels[row * w + x] = 0xFF000000u | std::uint32_t(x * 40 + 10) << 16 | std::uint32_t(yUp * 40 + 10) << 8;
        }
    return CGImage::create(w, h, std::move(pixels));
}

// Drawing may round a channel by one; the numbered pixels differ by 40.
bool samePixel(std::uint32_t a, std::uint32_t b)
{
    // Compares the four bytes one by one. The casts to int come before the subtraction, as
    // unsigned values would wrap when b's channel is the larger.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2)
            return false;
    return true;
}

// The pixel of the result (y up) where the input pixel (x, y) (y up) lands, from the documented
// table: flips first, then the turn, on pixel centres.
std::pair<int, int> expectedLanding(const MovieEdition& e, int x, int y, int w, int h)
{
    // Using centres keeps a mirrored pixel inside the image: with w = 4, pixel 0 goes from 0.5 to
    // 3.5, which is pixel 3, whereas a bare 0 would go to 4, past the edge.
    double px = x + 0.5, py = y + 0.5;
    if (e.horizontalFlipped)
        px = w - px;
    if (e.verticalFlipped)
        py = h - py;
    double qx = px, qy = py;
    switch (e.orientation) {
    case Orientation::Up: break;
    case Orientation::Right:
        // In a 4 × 2 image the lower left centre (0.5, 0.5) goes to (0.5, 3.5), so the pixel lands
        // at (0, 3), the upper left of the 2 × 4 result.
        qx = py;
        qy = w - px;
        break;
    case Orientation::Left:
        // The same centre goes to (1.5, 0.5), pixel (1, 0), the lower right of the 2 × 4 result.
        qx = h - py;
        qy = px;
        break;
    case Orientation::Down:
        qx = w - px;
        qy = h - py;
        break;
    }
    return {int(std::floor(qx)), int(std::floor(qy))};
}

} // namespace

TEST(MovieEdition, IdentityIsUpWithoutFlipsAndAnyChangeLeavesIt)
{
    for (const MovieEdition& e : {MovieEdition::identity, MovieEdition()}) {
        EXPECT_EQ(e.orientation, Orientation::Up);
        EXPECT_FALSE(e.horizontalFlipped);
        EXPECT_FALSE(e.verticalFlipped);
        EXPECT_TRUE(e.isIdentity());
    }
    // Of the 16 editions just one may count as the identity. Both flips with Up are not the
    // identity, although each flip leaves the size alone.
    for (const MovieEdition& e : allEditions())
        EXPECT_EQ(e.isIdentity(), text(e) == "Up") << text(e);
}

TEST(MovieEdition, TurnsStepThroughTheOrientationsAndLeaveTheFlips)
{
    // One flip is set and the other is not, so a turn that cleared, set or swapped the flips would
    // show in the texts.
    MovieEdition e(Orientation::Up, true, false);
    std::vector<std::string> lefts, rights;
    for (int i = 0; i < 4; ++i) {
        e.rotateLeftInPlace();
        lefts.push_back(text(e));
    }
    // Four quarter turns come back to the start, so the turns to the right below begin from "Up H"
    // again.
    EXPECT_EQ(lefts, (std::vector<std::string>{"Left H", "Down H", "Right H", "Up H"}));
    for (int i = 0; i < 4; ++i) {
        e.rotateRightInPlace();
        rights.push_back(text(e));
    }
    EXPECT_EQ(rights, (std::vector<std::string>{"Right H", "Down H", "Left H", "Up H"}));
    // From each edition, a turn and its opposite, and each flip done twice, must cancel.
    for (const MovieEdition& start : allEditions()) {
        MovieEdition x = start;
        x.rotateLeftInPlace();
        x.rotateRightInPlace();
        expectSame(x, start);
        x.flipHorizontallyInPlace();
        x.flipHorizontallyInPlace();
        x.flipVerticallyInPlace();
        x.flipVerticallyInPlace();
        expectSame(x, start);
    }
}

TEST(MovieEdition, TheCopyingFormsLeaveTheValueAlone)
{
    const MovieEdition e(Orientation::Right, false, true);
    expectSame(e.rotateLeft(), MovieEdition(Orientation::Up, false, true));
    expectSame(e.rotateRight(), MovieEdition(Orientation::Down, false, true));
    expectSame(e.flipHorizontally(), MovieEdition(Orientation::Right, true, true));
    expectSame(e.flipVertically(), MovieEdition(Orientation::Right, false, false));
    // The four calls above returned new values; the one they were called on still has its first
    // fields.
    EXPECT_EQ(text(e), "Right V");
}

TEST(MovieEdition, QuarterTurnsExchangeTheSidesOfASize)
{
    for (const MovieEdition& e : allEditions()) {
        const CGSize s = e.applyToSize(CGSizeMake(1920, 1080));
        // Only the orientation decides the size. The editions with flips are in the loop to show
        // that a mirror does not change it.
        const bool quarter = e.orientation == Orientation::Right || e.orientation == Orientation::Left;
        EXPECT_EQ(s.width, quarter ? 1080 : 1920) << text(e);
        EXPECT_EQ(s.height, quarter ? 1920 : 1080) << text(e);
    }
}

TEST(MovieEdition, EveryPixelLandsWhereTheTableSays)
{
    // Unequal sides make a wrong exchange of width and height visible, and both fit the range that
    // numberedImage can count.
    const int w = 4, h = 2;
    const CGImageRef image = numberedImage(w, h);
    for (const MovieEdition& e : allEditions()) {
        SCOPED_TRACE(text(e));
        const CGImageRef result = e.applyToImage(image);
        ASSERT_TRUE(result);
        // The identity hands back the very image it was given, without drawing; each other edition
        // must make a new one.
        if (e.isIdentity()) {
            EXPECT_EQ(result.get(), image.get());
            continue;
        }
        EXPECT_NE(result.get(), image.get());
        const CGSize expectedSize = e.applyToSize(CGSizeMake(w, h));
        // These two stop the test on a wrong size, since the pixel lookups below rely on the
        // result having the expected sides.
        ASSERT_EQ(result->width(), std::size_t(expectedSize.width));
        ASSERT_EQ(result->height(), std::size_t(expectedSize.height));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto [qx, qy] = expectedLanding(e, x, y, w, h);
                // expectedLanding counts y upwards while pixel() takes a row from the top. In a
                // result 4 high, qy = 3 is row 0.
                const std::size_t row = result->height() - 1 - std::size_t(qy);
                EXPECT_TRUE(samePixel(result->pixel(std::size_t(qx), row),
                                      image->pixel(std::size_t(x), std::size_t(h - 1 - y))))
                    << "input (" << x << ", " << y << ")";
            }
    }
}

TEST(MovieEdition, CornersOfTheDocumentedCases)
{
    // The input's lower left pixel: upper left after Right, lower right after Left, upper right
    // after Down; Up with both flips shows what Down shows.
    const CGImageRef image = numberedImage(4, 2);
    // The image has two rows, so row 1 is the bottom one and (0, 1) its left end.
    const std::uint32_t lowerLeft = image->pixel(0, 1);
    EXPECT_TRUE(samePixel(MovieEdition(Orientation::Right, false, false).applyToImage(image)->pixel(0, 0), lowerLeft));
    // Left lands this pixel at (1, 0) counted upwards, which in a result 4 high is row 3.
    EXPECT_TRUE(samePixel(MovieEdition(Orientation::Left, false, false).applyToImage(image)->pixel(1, 3), lowerLeft));
    EXPECT_TRUE(samePixel(MovieEdition(Orientation::Down, false, false).applyToImage(image)->pixel(3, 0), lowerLeft));
    const CGImageRef down = MovieEdition(Orientation::Down, false, false).applyToImage(image);
    const CGImageRef bothFlips = MovieEdition(Orientation::Up, true, true).applyToImage(image);
    ASSERT_EQ(down->width(), bothFlips->width());
    // The 8 pixels are those of the 4 × 2 image. They are compared exactly here, without the
    // allowance of samePixel.
    EXPECT_TRUE(std::equal(down->pixels(), down->pixels() + 8, bothFlips->pixels()));
    // No picture in, no picture out, even for an edition that would have to draw.
    EXPECT_EQ(MovieEdition(Orientation::Right, true, false).applyToImage(nullptr), nullptr);
}

TEST(MovieEdition, ArchivesReadBackTheirFields)
{
    for (const MovieEdition& e : allEditions()) {
        // The edition is not archived itself: its coding state is the object that goes into the
        // archive, and an edition is built again from the state read back.
        const NSData data = keyedArchive(NSObjectValue(e.codingState()));
        ASSERT_FALSE(data.empty());
        const auto state = keyedUnarchive<MovieEditionCodingState>(data);
        ASSERT_TRUE(state) << text(e);
        expectSame(MovieEdition(*state), e);
    }
}

namespace {

// A coder that reads the fields it is given, as an archive of another program might hold them.
class FieldsCoder : public NSCoder {
public:
    // Two maps, so that a key can be truly absent and not just zero or false.
    std::map<std::string, NSInteger> integers;
    std::map<std::string, bool> booleans;
    bool containsValueForKey(const std::string& key) const override
    {
        return integers.count(key) || booleans.count(key);
    }
    NSInteger decodeIntegerForKey(const std::string& key) override
    {
        const auto it = integers.find(key);
        // An absent integer reads as 0, which is also the raw value of Up. Code that needs to tell
        // the two apart has to ask containsValueForKey.
        return it == integers.end() ? 0 : it->second;
    }
    bool decodeBoolForKey(const std::string& key) override
    {
        const auto it = booleans.find(key);
        return it != booleans.end() && it->second;
    }
};

} // namespace

TEST(MovieEdition, ArchivesWithMissingKeysOrABadOrientation)
{
    struct Case {
        std::optional<NSInteger> orientation; // none: the key is absent
        bool writeFlags;
        const char* expected; // nullptr: no valid archive
    };
    // Raw values 0 to 3 are orientations; 4 is the first one past the end, and 7 and -1 are
    // further bad values. An absent orientation reads as Up and absent flags as false, so missing
    // keys still give an edition.
    for (const Case& c :
         {Case{std::nullopt, true, "Up H V"}, Case{2, false, "Right"}, Case{3, true, "Left H V"}, Case{0, false, "Up"},
          Case{7, true, nullptr}, Case{-1, true, nullptr}, Case{4, false, nullptr}}) {
        SCOPED_TRACE(c.orientation ? std::to_string(*c.orientation) : std::string("absent"));
        FieldsCoder coder;
        if (c.orientation)
            coder.integers["orientation"] = *c.orientation;
        if (c.writeFlags)
            coder.booleans = {{"horizontalFlipped", true}, {"verticalFlipped", true}};
        const auto state = MovieEditionCodingState::initWithCoder(coder);
        // A bad orientation rejects the whole archive, even when the flags beside it are readable;
        // it does not fall back to Up.
        if (!c.expected) {
            EXPECT_EQ(state, nullptr);
            continue;
        }
        ASSERT_TRUE(state);
        EXPECT_EQ(text(MovieEdition(*state)), c.expected);
    }
}

TEST(MovieEdition, AnEditionInsideAnotherArchiveReadsBackThroughItsKey)
{
    const MovieEdition e(Orientation::Left, true, false);
    // The state is a value inside a dictionary here, not the root object, so it has to be decoded
    // as a nested object of its own class.
    NSDictionary holder{{"edition", NSObjectValue(std::shared_ptr<MovieEditionCodingState>(e.codingState()))}};
    const NSData data = keyedArchive(NSObjectValue(holder));
    const auto root = NSKeyedUnarchiver::unarchiveObjectWithData(data);
    ASSERT_TRUE(root);
    const NSDictionary* dictionary = root->dictionary();
    ASSERT_TRUE(dictionary);
    // The value comes back as a general object, and asking for its class gives the state from
    // which the edition is built.
    const auto state = dictionary->find("edition")->second.objectOfClass<MovieEditionCodingState>();
    ASSERT_TRUE(state);
    EXPECT_EQ(text(MovieEdition(*state)), "Left H");
}
