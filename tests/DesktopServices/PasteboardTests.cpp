/*
 * Checks what the general pasteboard and a drag's pasteboard give back for raw data, strings,
 * string lists and file URLs. The tests write through NSPasteboard and read through it or through
 * Qt's clipboard, and the other way round, so both directions of the exchange with other programs
 * are covered. The clipboard is shared by the whole process, so each test that uses it first
 * clears it or replaces its contents.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSPasteboard+Extension.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Holds zero bytes and bytes above 0x7F, so a copy that stopped at a zero or treated the data as
// text would not compare equal.
const std::vector<std::uint8_t> kPNGBytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};

} // namespace

TEST(Pasteboard, DataOfEachKindComesBackAsItWasWritten)
{
    NSPasteboard& pasteboard = NSPasteboard::generalPasteboard();
    // Compared relative to its starting value, since earlier use in this process may have raised
    // it.
    const long before = pasteboard.changeCount();
    EXPECT_EQ(pasteboard.clearContents(), before + 1);
    EXPECT_TRUE(pasteboard.types().empty());

    ASSERT_TRUE(pasteboard.setData(kPNGBytes, NSPasteboardTypePNG));
    ASSERT_TRUE(pasteboard.setString("Grab at 00:00:05", NSPasteboardTypeString));
    ASSERT_TRUE(pasteboard.setPropertyList({"3", "1", "2"}, "com.orbel.Kadrix.GIFTableViewDragAndDrop"));
    // Every write adds to what the pasteboard holds.
    EXPECT_EQ(pasteboard.dataForType(NSPasteboardTypePNG), kPNGBytes);
    EXPECT_EQ(pasteboard.stringForType(NSPasteboardTypeString), "Grab at 00:00:05");
    EXPECT_EQ(stringsForType(pasteboard, "com.orbel.Kadrix.GIFTableViewDragAndDrop"),
              (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(pasteboard.availableTypeFromArray({"other", NSPasteboardTypePNG}), NSPasteboardTypePNG);
    EXPECT_FALSE(pasteboard.availableTypeFromArray({"other"}));
    // A type it does not hold, or data of another shape, reads as nothing.
    EXPECT_FALSE(pasteboard.dataForType("other"));
    // The PNG type is held, but its bytes do not form a list of strings, so the answer is empty
    // and not a wrong list.
    EXPECT_FALSE(stringsForType(pasteboard, NSPasteboardTypePNG));
    EXPECT_FALSE(URLsForType(pasteboard, "other"));

    pasteboard.clearContents();
    EXPECT_FALSE(pasteboard.dataForType(NSPasteboardTypePNG));
}

TEST(Pasteboard, FileURLsTravelAsAURIListWithEveryByteOfTheirPaths)
{
    NSPasteboard& pasteboard = NSPasteboard::generalPasteboard();
    pasteboard.clearContents();
    // The names hold a space, a two-byte UTF-8 letter, a # that would start a URL fragment if left
    // bare, and the byte 0xFF, which no valid UTF-8 contains. Going through a Unicode string would
    // lose the last one.
    const std::vector<std::string> paths = {"/tmp/a movie.mov", "/tmp/caf\xc3\xa9/x#1.mp4", "/tmp/raw\xff.mkv"};
    ASSERT_TRUE(pasteboard.setPropertyList(paths, NSFilenamesPboardType));
    EXPECT_EQ(stringsForType(pasteboard, NSFilenamesPboardType), paths);
    const auto urls = URLsForType(pasteboard, NSFilenamesPboardType);
    ASSERT_TRUE(urls);
    ASSERT_EQ(urls->size(), 3u);
    EXPECT_EQ((*urls)[2].path(), "/tmp/raw\xff.mkv");
    EXPECT_EQ(pasteboard.readFileURLs().size(), 3u);
    // Other programs read them as URLs.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Stops the test before the null pointer or the empty list could be used by the line below.
    ASSERT_TRUE(data && data->hasUrls());
    EXPECT_EQ(data->urls().front().toLocalFile().toStdString(), "/tmp/a movie.mov");

    // Only file URLs are written.
    EXPECT_FALSE(pasteboard.writeFileURLs({NSURL::URLWithString("https://example.org/")}));
    // With nothing to write the answer is false, the same as for a list without a file URL.
    EXPECT_FALSE(pasteboard.writeFileURLs({}));
}

TEST(Pasteboard, DataOfOtherProgramsIsRead)
{
    auto* foreign = new QMimeData;
    foreign->setUrls({QUrl::fromLocalFile("/home/user/clip.mp4")});
    foreign->setText("hello");
    // The clipboard takes ownership of the QMimeData, hence the plain new without a delete.
    QGuiApplication::clipboard()->setMimeData(foreign);
    NSPasteboard& pasteboard = NSPasteboard::generalPasteboard();
    EXPECT_EQ(pasteboard.stringForType(NSPasteboardTypeString), "hello");
    // A URL list set by another program reads as plain paths under the filenames type.
    EXPECT_EQ(stringsForType(pasteboard, NSFilenamesPboardType), std::vector<std::string>{"/home/user/clip.mp4"});

    // Damaged private data is refused, not read past its end.
    auto* damaged = new QMimeData;
    damaged->setData("application/x-nspasteboard;type=private", QByteArray("\xff\xff\xff\x7f", 4));
    QGuiApplication::clipboard()->setMimeData(damaged);
    // The type's name comes from the type parameter of the MIME format, so it is listed even
    // though its contents cannot be read as a list.
    EXPECT_EQ(pasteboard.types(), std::vector<NSPasteboardType>{"private"});
    EXPECT_FALSE(stringsForType(pasteboard, "private"));
}

TEST(Pasteboard, ADragsDataIsReadOnly)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/dropped.mov")});
    NSPasteboard drag = NSPasteboard::pasteboardWithMimeData(&data);
    EXPECT_EQ(stringsForType(drag, NSFilenamesPboardType), std::vector<std::string>{"/tmp/dropped.mov"});
    // The same call succeeds on the general pasteboard; here false tells the caller that nothing
    // was written.
    EXPECT_FALSE(drag.setString("x", NSPasteboardTypeString));
}
