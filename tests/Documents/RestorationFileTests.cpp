/*
 * Puts the file behind the restoration store through what it can meet on a disk: contents that
 * cannot be read or are too large, names that are not UTF-8, a symbolic link, leftovers of an
 * ended process. A test opens documents or writes the property list by hand, drains the main queue
 * where the store is to write, then checks the records read back, the bytes on the disk or the
 * lines printed. The store is shared by the whole program; its reset drops what it holds in memory
 * but leaves the path and the file, so it stands for the start of another run.
 */
#include "TestDocument.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSRestorationStore.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "tests/Support/FileTestSupport.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrbelTest;
namespace fs = std::filesystem;

namespace {

// Holds no controller, unlike a fixture for a single run: some tests need one controller to end
// before the next is made, as at a relaunch.
class RestorationFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = freshFolder("restoration-file");
        store = folder / "data" / "Restoration.plist";
        fs::create_directories(store.parent_path());
        NSRestorationStore::shared().reset();
        NSRestorationStore::shared().setPath(store.string());
        for (const char* name : {"a.mp4", "b.mkv", "c.mov"})
            writeFile(folder / name, "movie");
    }
    void TearDown() override
    {
        drainMainQueue();
        NSRestorationStore::shared().reset();
        NSRestorationStore::shared().setPath({});
    }

    // Takes a path and not a string, so that a name of arbitrary bytes reaches the disk unchanged.
    // A failed open is recorded and gives null, which callers must check before using the result.
    TestDocument* open(TestDocumentController& controller, const fs::path& name)
    {
        NSError error;
        auto* document =
            dynamic_cast<TestDocument*>(controller.openDocumentWithContentsOfURL(fileURL(folder / name), true, &error));
        EXPECT_NE(document, nullptr) << error.localizedDescription;
        return document;
    }

    // Runs the work and splits what it printed. Silence gives an empty list, and a newline at the
    // end adds no empty line, so the size is the number of messages.
    std::vector<std::string> lines(const std::function<void()>& work)
    {
        std::vector<std::string> result;
        std::istringstream printed(printedBy(work));
        for (std::string line; std::getline(printed, line);)
            result.push_back(line);
        return result;
    }

    fs::path folder;
    fs::path store;
};

// What an XML parser that knows nothing of property lists says of a file: none when it is
// well-formed, its complaint otherwise.
std::optional<std::string> xmlError(const fs::path& file)
{
    const std::string text = readFile(file);
    // The reader gets raw bytes with their length: it judges the encoding itself, and a zero byte
    // does not end the text early.
    QXmlStreamReader reader(QByteArray(text.data(), qsizetype(text.size())));
    // An error also makes atEnd() true, so the loop stops at the first complaint.
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return std::nullopt;
    return reader.errorString().toStdString();
}

// A file of `size` bytes that takes no room on the disk: a list that opens well and then holds
// nothing but zeros.
void makeSparseFile(const fs::path& file, std::uintmax_t size)
{
    writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n");
    // Growing a file with truncate adds a hole that reads as zeros. A failed assertion leaves only
    // this function, not the test that called it.
    ASSERT_EQ(::truncate(file.c_str(), off_t(size)), 0);
}

} // namespace

TEST_F(RestorationFile, AFileThatCannotBeUsedIsSetAsideNeverWrittenOver)
{
    // The case cut short holds this record once whole and then its first 20 characters, which end
    // inside the closing tag of the key. Even the whole record is not expected back.
    const std::string record = "<dict><key>Path</key><string>" + (folder / "a.mp4").string() + "</string></dict>";
    std::string packed = "<plist version=\"1.0\"><array>";
    // Half the limit keeps the file below the size check, so it has to be refused for the number
    // of its values, one for every seven bytes.
    while (packed.size() < NSRestorationStore::maximumFileSize / 2)
        packed += "<true/>"; // small in bytes, large once read: more values than any session has
    packed += "</array></plist>";
    const struct {
        const char* name;
        std::string contents; // empty: a sparse file beyond the size limit
    } cases[] = {
        {"garbage", "\x01\x02 not a list"},
        {"a dictionary at the root", "<plist version=\"1.0\"><dict/></plist>"},
        {"cut short", "<plist version=\"1.0\"><array>" + record + record.substr(0, 20)},
        {"packed with tiny values", packed},
        {"larger than any session", ""},
    };
    // At launch the file is read first; a file never read in this run is looked at before the
    // first write replaces it.
    for (const bool readAtLaunch : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readAtLaunch ? ", read at launch" : ", written first"));
            const fs::path aside = store.string() + ".damaged";
            // The file set aside by the case before would otherwise satisfy the check that this
            // one was kept.
            fs::remove(aside);
            if (c.contents.empty())
                makeSparseFile(store, 64 * 1024 * 1024);
            else
                writeFile(store, c.contents);
            const auto size = fs::file_size(store);

            TestDocumentController controller;
            const auto printed = lines([&] {
                if (readAtLaunch) {
                    EXPECT_TRUE(NSRestorationStore::shared().savedRecords().empty());
                }
                open(controller, "b.mkv");
                drainMainQueue();
            });
            // One line in both rounds: a file reported when it was read must not be reported again
            // when the write follows.
            ASSERT_EQ(printed.size(), 1u);
            EXPECT_NE(printed[0].find("(" + store.string() + "); the file is kept as " + aside.string() + "."),
                      std::string::npos)
                << printed[0];
            ASSERT_TRUE(fs::exists(aside));
            EXPECT_EQ(fs::file_size(aside), size);
            if (!c.contents.empty()) {
                EXPECT_EQ(readFile(aside), c.contents);
            }
            // The session goes on in a new file.
            const auto records = NSRestorationStore::shared().savedRecords();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].fileURL.lastPathComponent(), "b.mkv");
            controller.closeAllDocuments();
            drainMainQueue();
            // The next case starts as a new run, in which the store has not read the file yet.
            NSRestorationStore::shared().reset();
        }
    }
}

TEST_F(RestorationFile, ANameThatIsNotUTF8KeepsTheFileWellFormedAndComesBack)
{
    // In UTF-8 the byte E9 opens a sequence of three, and the dot after it cannot continue one.
    // The second name spells the same letter properly as C3 A9, so the folder holds two different
    // files.
    const fs::path latin1 = "caf\xe9.mp4"; // é in Latin-1: a byte that is not UTF-8 alone
    const fs::path utf8 = "caf\xc3\xa9.mp4";
    writeFile(folder / latin1, "movie");
    writeFile(folder / utf8, "movie");
    {
        TestDocumentController controller;
        TestDocument* a = open(controller, latin1);
        TestDocument* b = open(controller, utf8);
        ASSERT_TRUE(a && b);
        a->setNumbers({4, 5});
        drainMainQueue();
        EXPECT_EQ(xmlError(store), std::nullopt);
        // A name that is text stays text, as files have always held it.
        const auto list = NSPropertyListSerialization::propertyListWithData([&] {
            const std::string text = readFile(store);
            return NSData(text.begin(), text.end());
        }());
        ASSERT_TRUE(list && list->array() && list->array()->size() == 2);
        EXPECT_EQ(list->array()->at(1).dictionary()->at("Path"), NSObjectValue((folder / utf8).string()));

        // Announces a quit, so that the closes that follow leave both records in the file instead
        // of dropping them.
        NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationWillTerminateNotification, nullptr);
        controller.closeAllDocuments();
        drainMainQueue();
    }
    EXPECT_EQ(xmlError(store), std::nullopt);

    NSRestorationStore::shared().reset();
    TestDocumentController controller;
    const auto reopened = controller.reopenDocumentsForRestoration();
    ASSERT_EQ(reopened.size(), 2u);
    EXPECT_EQ(reopened[0]->fileURL().path(), (folder / latin1).string());
    EXPECT_EQ(static_cast<TestDocument*>(reopened[0])->numbers, (std::vector<long>{4, 5}));
    EXPECT_EQ(reopened[1]->fileURL().path(), (folder / utf8).string());
    // Reopening leads to another write, so the odd name has to survive being read and written
    // again, not just the first trip.
    drainMainQueue();
    EXPECT_EQ(xmlError(store), std::nullopt);
    controller.closeAllDocuments();
    drainMainQueue();
}

TEST_F(RestorationFile, AnEarlierFileWithTheRawBytesOfANameIsStillRead)
{
    // As files written before names were kept as bytes hold them.
    const std::string path = (folder / "caf\xe9.mp4").string();
    writeFile(path, "movie");
    writeFile(store,
              "<plist version=\"1.0\"><array><dict><key>Path</key><string>" + path
                  + "</string></dict></array></plist>");
    // The path must come back byte for byte; a replacement character in place of E9 would name a
    // file that does not exist.
    const auto records = NSRestorationStore::shared().savedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fileURL.path(), path);
}

TEST_F(RestorationFile, RecordsBeyondTheSizeLimitAreLeftOutSoThatTheOthersComeBack)
{
    TestDocumentController controller;
    TestDocument* a = open(controller, "a.mp4");
    TestDocument* b = open(controller, "b.mkv");
    TestDocument* c = open(controller, "c.mov");
    ASSERT_TRUE(a && b && c);
    // Each record about two fifths of the limit: two fit, three do not.
    a->setNumbers(std::vector<long>(1000, 1));
    // Measured rather than assumed: with 1000 numbers, the fixed part of the state hardly counts
    // in the bytes for each.
    const std::size_t perNumber = NSRestorationStore::recordForDocument(*a).state.size() / 1000;
    // State is written as base64, four characters for three bytes, hence the 3/4. With a limit of
    // 1,000,000 and 10 bytes a number, this gives 30,000 numbers: 300,000 bytes of state, 400,000
    // once written. Two records then take 800,000 and three would take 1,200,000.
    const std::vector<long> large(NSRestorationStore::maximumFileSize * 2 / 5 * 3 / 4 / perNumber, 1);
    for (TestDocument* document : {a, b, c})
        document->setNumbers(large);
    const auto printed = lines([] { drainMainQueue(); });
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "Only 2 of the 3 open windows can be kept for the next launch: the others do not fit.");
    // A larger file would itself be set aside at the next launch, and all the records with it.
    EXPECT_LE(fs::file_size(store), NSRestorationStore::maximumFileSize);
    const auto records = NSRestorationStore::shared().savedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fileURL.lastPathComponent(), "a.mp4");
    EXPECT_EQ(records[1].fileURL.lastPathComponent(), "b.mkv");
    controller.closeAllDocuments();
    drainMainQueue();
}

TEST_F(RestorationFile, ALinkAtTheFileStaysALinkAndItsDestinationIsWritten)
{
    const fs::path dotfiles = folder / "dotfiles";
    fs::create_directories(dotfiles);
    for (const bool destinationExists : {true, false}) {
        SCOPED_TRACE(destinationExists ? "a link to a file" : "a link to a file not made yet");
        // Removing a link takes away the link and not its destination, so each has to be removed
        // for the second round to start clean.
        fs::remove(store);
        fs::remove(dotfiles / "Restoration.plist");
        if (destinationExists)
            writeFile(dotfiles / "Restoration.plist", "<plist version=\"1.0\"><array/></plist>");
        // The target is resolved from the folder of the link, data, and so leads to the dotfiles
        // folder beside it.
        fs::create_symlink("../dotfiles/Restoration.plist", store);

        TestDocumentController controller;
        EXPECT_TRUE(NSRestorationStore::shared().savedRecords().empty());
        ASSERT_TRUE(open(controller, "b.mkv"));
        drainMainQueue();
        // symlink_status looks at the link itself. Renaming a finished temporary file onto this
        // path would have put an ordinary file in its place.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(store)));
        EXPECT_EQ(fileNames(dotfiles), std::vector<std::string>{"Restoration.plist"});
        EXPECT_EQ(fileNames(store.parent_path()), std::vector<std::string>{"Restoration.plist"});
        const auto records = NSRestorationStore::shared().savedRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].fileURL.lastPathComponent(), "b.mkv");
        EXPECT_EQ(xmlError(dotfiles / "Restoration.plist"), std::nullopt);
        controller.closeAllDocuments();
        drainMainQueue();
        NSRestorationStore::shared().reset();
    }
}

TEST_F(RestorationFile, TheTemporaryFilesOfAKilledRunGoAtTheNextWrite)
{
    // A process that has ended, as a killed run has, and one that is still there.
    const pid_t ended = ::fork();
    // _exit skips the exit handlers and buffered output that the child has copied from the test
    // program.
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    // The child has been waited for, since until then its id would still name a process. The
    // parent of the test program serves as the living one; the two names differ only in the id, so
    // that alone decides which file goes.
    const std::string abandoned = ".Restoration.plist.orb" + std::to_string(ended) + "-0123abcd.tmp";
    const std::string stillWritten = ".Restoration.plist.orb" + std::to_string(::getppid()) + "-0123abcd.tmp";
    writeFile(store.parent_path() / abandoned, "half a file");
    writeFile(store.parent_path() / stillWritten, "half a file");

    TestDocumentController controller;
    ASSERT_TRUE(open(controller, "a.mp4"));
    drainMainQueue();
    EXPECT_EQ(fileNames(store.parent_path()), (std::vector<std::string>{stillWritten, "Restoration.plist"}));
    controller.closeAllDocuments();
    drainMainQueue();
}

TEST_F(RestorationFile, AValueThatCannotBeReadAsWrittenCostsOnlyItsOwnPart)
{
    const auto record = [&](const std::string& name, const std::string& frame, const std::string& identifier) {
        return "<dict><key>Identifier</key><string>" + identifier + "</string><key>Path</key><string>"
            + (folder / name).string() + "</string><key>Frame</key><array>" + frame + "</array></dict>";
    };
    const std::string frame = "<real>10</real><real>20</real><real>300</real><real>200</real>";
    // Two values are bad: the integer, about 1e20, is beyond 64 bits, and the character reference
    // &#1; stands for a control character that XML 1.0 does not allow. The third record has no
    // fault and shows that reading goes on past the others.
    const std::string contents = "<plist version=\"1.0\"><array>"
        + record("a.mp4", "<integer>99999999999999999999</integer><real>20</real><real>300</real><real>200</real>",
                 "first")
        + record("b.mkv", frame, "second&#1;") + record("c.mov", frame, "third") + "</array></plist>";
    writeFile(store, contents);
    std::vector<NSRestorationStore::Record> records;
    const auto printed = lines([&] { records = NSRestorationStore::shared().savedRecords(); });
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0],
              "The windows of the last session hold 2 values that cannot be read as written (" + store.string()
                  + "); the file is kept as " + store.string() + ".damaged.");
    // The next write would lose the two unreadable values, so the copy has to hold the file as it
    // was, byte for byte.
    EXPECT_EQ(readFile(store.string() + ".damaged"), contents);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].identifier, "first");
    EXPECT_FALSE(records[0].windowFrame); // three numbers are no frame
    EXPECT_EQ(records[1].identifier, "");
    ASSERT_TRUE(records[1].windowFrame);
    EXPECT_EQ(records[2].identifier, "third");
    EXPECT_EQ(records[2].fileURL.lastPathComponent(), "c.mov");
}
