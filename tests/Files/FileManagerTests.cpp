/*
 * Runs the file manager helpers against real folders in the test sandbox: finding a free name,
 * asking what exists, walking trees, removing, creating, and shortening paths. Tests that touch
 * the disk mostly lay out files under freshFolder(), call a helper, and compare the outcome with
 * the disk or an exact list. Several walk tests share makeTree() and walk(), which turn a tree
 * with hidden files, a package and links into relative names in visiting order. Subclasses of
 * NSFileManager replace the usual one where a test must control what a helper is told.
 */
#include "OrbelFoundation/Core/Sources/Application/NSFileManager+Files.h"
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSDirectoryEnumerator.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace OrbelTest;

namespace {

// Paths relative to root, in the order the walk gave them.
std::vector<std::string> walk(const NSFileManager& manager, const std::vector<NSURL>& urls,
                              NSDirectoryEnumerationOptions options, const fs::path& root)
{
    std::vector<std::string> seen;
    // lexically_relative() works on the text of the paths alone and does not resolve links, so an
    // item reached through a link keeps the link's name in the list.
    enumerateForURLs(manager, urls, options,
                     [&](const NSURL& url) { seen.push_back(fs::path(url.path()).lexically_relative(root).string()); });
    return seen;
}

// root/
//   .hidden.mov  .hiddenDir/inside.mov
//   Pack.app/Contents/f.mov
//   Sub/ c.mp4  .d.mov  Deeper/e.mkv  loop -> Sub (a loop)
//   a.mov  b.txt  link.mov -> a.mov  dangling.mov -> missing
fs::path makeTree()
{
    const fs::path root = freshFolder("tree");
    writeFile(root / ".hidden.mov", "x");
    writeFile(root / ".hiddenDir" / "inside.mov", "x");
    writeFile(root / "Pack.app" / "Contents" / "f.mov", "x");
    writeFile(root / "Sub" / "c.mp4", "x");
    writeFile(root / "Sub" / ".d.mov", "x");
    writeFile(root / "Sub" / "Deeper" / "e.mkv", "x");
    // Points back at its own parent folder: a walk that followed links would go round without end.
    fs::create_directory_symlink(root / "Sub", root / "Sub" / "loop");
    writeFile(root / "a.mov", "x");
    writeFile(root / "b.txt", "x");
    fs::create_symlink(root / "a.mov", root / "link.mov");
    // The target is never made. The link itself still exists as an entry, which the walks must
    // report.
    fs::create_symlink(root / "missing", root / "dangling.mov");
    return root;
}

} // namespace

TEST(FileManager, AlternativeNames)
{
    struct Case {
        const char* name;
        std::vector<const char*> files;
        std::vector<const char*> folders;
        const char* expected;
    };
    // The lowest free number wins, not the highest plus one: with "a (1).png" taken, "a (0).png"
    // is the answer. The number goes before the last extension only, so b.tar.gz becomes "b.tar
    // (0).gz", and the leading dot of .profile starts no extension. A number already in the name
    // is not counted up: "Clip (0).mov" gets a second one.
    const Case cases[] = {
        {"a.png", {}, {}, "a.png"},
        {"a.png", {"a.png"}, {}, "a (0).png"},
        {"a.png", {"a.png", "a (0).png"}, {}, "a (1).png"},
        {"a.png", {"a.png", "a (1).png"}, {}, "a (0).png"},
        {"a.png", {"a.png", "a (0).png", "a (1).png", "a (2).png"}, {}, "a (3).png"},
        {"b.tar.gz", {"b.tar.gz"}, {}, "b.tar (0).gz"},
        {"Exports.d", {}, {"Exports.d"}, "Exports (0).d"},
        {"Notes", {"Notes"}, {}, "Notes (0)"},
        {"c.png", {"c.png"}, {"c (0).png"}, "c (1).png"},
        {".profile", {".profile"}, {}, ".profile (0)"},
        {"Clip (0).mov", {"Clip (0).mov"}, {}, "Clip (0) (0).mov"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.expected);
        // Each row gets a folder of its own, so files of one case cannot take names in the next.
        const fs::path folder = freshFolder("alternative" + std::to_string(row++));
        for (const char* file : c.files)
            writeFile(folder / file, "x");
        for (const char* sub : c.folders)
            fs::create_directories(folder / sub);
        const NSURL answer = alternativeForURL(FM, NSURL::fileURLWithPath((folder / c.name).string(), false));
        EXPECT_EQ(answer.path(), (folder / c.expected).string());
        // symlink_status() looks at the entry itself, so a dangling link counts as present;
        // exists() on the path would follow the link and miss it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(answer.path())) && answer.path() != (folder / c.name).string());
    }

    // Nothing is created, and a location that is not a file comes back as it is.
    const fs::path folder = freshFolder("alternativeNothingMade");
    writeFile(folder / "a.png", "x");
    // The answer is dropped on purpose: the call is made to show that it leaves the disk alone.
    alternativeForURL(FM, fileURL(folder / "a.png"));
    EXPECT_FALSE(fs::exists(folder / "a (0).png"));
    const NSURL web = NSURL::URLWithString("https://example.org/a.png");
    EXPECT_EQ(alternativeForURL(FM, web), web);
}

TEST(FileManager, AlternativeNamesTreatLinksAsTaken)
{
    // Writing at a dangling link's name would replace the user's link: the name is not free.
    const fs::path folder = freshFolder("alternativeLinks");
    fs::create_symlink(folder / "nowhere", folder / "x.png");
    EXPECT_EQ(alternativeForURL(FM, fileURL(folder / "x.png")).path(), (folder / "x (0).png").string());
    writeFile(folder / "y.png", "x");
    fs::create_symlink(folder / "nowhere", folder / "y (0).png");
    // "y (0).png" is a dangling link and counts as taken, which moves the answer on to 1.
    EXPECT_EQ(alternativeForURL(FM, fileURL(folder / "y.png")).path(), (folder / "y (1).png").string());
}

TEST(FileManager, ContentExistence)
{
    const fs::path folder = freshFolder("existence");
    writeFile(folder / "file.txt", "x");
    fs::create_directory_symlink(folder, folder / "self");
    // The first value tells whether something is there, the second whether it is a folder.
    EXPECT_EQ(contentExistsAtURL(FM, fileURL(folder / "missing")), (ContentExistence{false, false}));
    EXPECT_EQ(contentExistsAtURL(FM, fileURL(folder)), (ContentExistence{true, true}));
    EXPECT_EQ(contentExistsAtURL(FM, fileURL(folder / "file.txt")), (ContentExistence{true, false}));
    // The link is followed, so a link to a folder answers as a folder.
    EXPECT_EQ(contentExistsAtURL(FM, fileURL(folder / "self")), (ContentExistence{true, true}));
    // An address that is not a file, and an empty one below, answer "not there" instead of
    // failing.
    EXPECT_EQ(contentExistsAtURL(FM, NSURL::URLWithString("mailto:a@example.org")), (ContentExistence{false, false}));
    EXPECT_EQ(contentExistsAtURL(FM, NSURL()), (ContentExistence{false, false}));
}

TEST(FileManager, WalksWithOptions)
{
    const fs::path root = makeTree();
    const std::vector<NSURL> list{fileURL(root)};

    // Names come in byte order: a dot sorts before capitals, and capitals before small letters, so
    // Sub stands ahead of a.mov.
    EXPECT_EQ(walk(FM, list,
                   NSDirectoryEnumerationSkipsSubdirectoryDescendants | NSDirectoryEnumerationSkipsHiddenFiles, root),
              (std::vector<std::string>{"Pack.app", "Sub", "a.mov", "b.txt", "dangling.mov", "link.mov"}));

    // Sub/loop is listed but not entered. Pack.app is entered here, because no option asks for
    // packages to be left closed.
    EXPECT_EQ(walk(FM, list, NSDirectoryEnumerationSkipsHiddenFiles, root),
              (std::vector<std::string>{"Pack.app", "Pack.app/Contents", "Pack.app/Contents/f.mov", "Sub", "Sub/Deeper",
                                        "Sub/Deeper/e.mkv", "Sub/c.mp4", "Sub/loop", "a.mov", "b.txt", "dangling.mov",
                                        "link.mov"}));

    // SkipsAll leaves out hidden items and the inside of packages, but still goes down into
    // ordinary folders such as Sub.
    EXPECT_EQ(walk(FM, list, SkipsAll, root),
              (std::vector<std::string>{"Pack.app", "Sub", "Sub/Deeper", "Sub/Deeper/e.mkv", "Sub/c.mp4", "Sub/loop",
                                        "a.mov", "b.txt", "dangling.mov", "link.mov"}));

    // A folder comes directly before its contents, and the hidden folder is entered too.
    EXPECT_EQ(
        walk(FM, list, SkipsNone, root),
        (std::vector<std::string>{".hidden.mov", ".hiddenDir", ".hiddenDir/inside.mov", "Pack.app", "Pack.app/Contents",
                                  "Pack.app/Contents/f.mov", "Sub", "Sub/.d.mov", "Sub/Deeper", "Sub/Deeper/e.mkv",
                                  "Sub/c.mp4", "Sub/loop", "a.mov", "b.txt", "dangling.mov", "link.mov"}));

    EXPECT_EQ(SkipsNone, 0u);
    // The sum of two option bits, packages (2) and hidden files (4); the bit that stops at
    // subfolders (1) is not among them, despite the name.
    EXPECT_EQ(SkipsAll, 6u);
}

TEST(FileManager, WalksKeepTheListOrder)
{
    const fs::path root = makeTree();
    const fs::path alias = root.parent_path() / "aliasToSub";
    // The link lies next to the tree and not in it, so makeTree() does not clear it. One left by
    // an earlier run would make the next line throw; remove() takes the link and not its target.
    fs::remove(alias);
    fs::create_directory_symlink(root / "Sub", alias);
    const std::vector<NSURL> list{
        fileURL(root / "b.txt"),
        fileURL(root / "missing.mov"),
        fileURL(root / "Sub"),
        NSURL::URLWithString("https://example.org/x.mov"),
        fileURL(root / ".hidden.mov"), // given directly: passed although hidden
        fileURL(root / "a.mov"),
        fileURL(alias), // a link to a folder given directly is walked
    };
    const auto options = NSDirectoryEnumerationSkipsSubdirectoryDescendants | NSDirectoryEnumerationSkipsHiddenFiles;
    // A folder in the list stands for its contents and is not reported itself. The missing file
    // and the web address are passed over without ending the walk. What lies behind the alias
    // keeps the alias in its path, hence the names starting with "..".
    EXPECT_EQ(walk(FM, list, options, root),
              (std::vector<std::string>{"b.txt", "Sub/Deeper", "Sub/c.mp4", "Sub/loop", ".hidden.mov", "a.mov",
                                        "../aliasToSub/Deeper", "../aliasToSub/c.mp4", "../aliasToSub/loop"}));

    // The document controller's use: the movies among the files and direct contents.
    std::vector<std::string> movies;
    enumerateForURLs(FM, {fileURL(root)}, options, [&](const NSURL& url) {
        if (conformsToUTIID(url, kUTTypeMovie))
            movies.push_back(url.lastPathComponent());
    });
    // .hidden.mov is left out as hidden, and c.mp4 because it lies a level down. dangling.mov
    // stays, since the type comes from the name and not from the content.
    EXPECT_EQ(movies, (std::vector<std::string>{"a.mov", "dangling.mov", "link.mov"}));
}

TEST(FileManager, WalksAskTheGivenFileManager)
{
    // A file manager that sees nothing: every location is passed over.
    struct Blind : NSFileManager {
        // The walk has to ask this override before it touches the disk; a walk that went to the
        // disk directly would find the whole tree.
        bool fileExistsAtPath(const std::string&, bool* isDirectory) const override
        {
            // Callers that do not care about folders may pass null.
            if (isDirectory)
                *isDirectory = false;
            return false;
        }
    };
    const fs::path root = makeTree();
    const Blind blind;
    EXPECT_TRUE(walk(blind, {fileURL(root), fileURL(root / "a.mov")}, SkipsNone, root).empty());
}

TEST(FileManager, EnumeratorSkipsAndLevels)
{
    const fs::path root = makeTree();
    // Packages are not skipped by the options here, so it is the call in the loop that keeps
    // Pack.app closed.
    auto enumerator = enumeratorAtURL(FM, fileURL(root), NSDirectoryEnumerationSkipsHiddenFiles);
    ASSERT_TRUE(enumerator);
    std::vector<std::pair<std::string, NSUInteger>> seen;
    while (auto url = enumerator->nextObject()) {
        // level() speaks of the item just returned: 1 for the direct contents of the root, 3 for
        // Sub/Deeper/e.mkv.
        seen.emplace_back(fs::path(url->path()).lexically_relative(root).string(), enumerator->level());
        // Has to come before the next nextObject(), while the package is still the current item.
        if (url->lastPathComponent() == "Pack.app")
            enumerator->skipDescendants();
    }
    const std::vector<std::pair<std::string, NSUInteger>> expected{
        {"Pack.app", 1}, {"Sub", 1},   {"Sub/Deeper", 2}, {"Sub/Deeper/e.mkv", 3}, {"Sub/c.mp4", 2},
        {"Sub/loop", 2}, {"a.mov", 1}, {"b.txt", 1},      {"dangling.mov", 1},     {"link.mov", 1}};
    EXPECT_EQ(seen, expected);

    // An address that is not a file gives no enumerator, but a missing folder gives one that ends
    // at once. Callers must handle both.
    EXPECT_EQ(enumeratorAtURL(FM, NSURL::URLWithString("https://example.org/"), SkipsNone), nullptr);
    auto missing = enumeratorAtURL(FM, fileURL(root / "missing"), SkipsNone);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->nextObject().has_value());
}

TEST(FileManager, WalksReachPastTheLongestPathAndKeepNamesAsBytes)
{
    const fs::path root = freshFolder("deep");
    // Twenty folders of 250-byte names: 5,000 bytes of path, past what the system takes whole.
    const std::string level(250, 'd');
    // Each level is made relative to the descriptor of the one above, so no call ever sees the
    // full path. A name of 250 bytes still fits in one path component, where 255 is the usual
    // limit.
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int depth = 0; depth < 20; ++depth) {
        ASSERT_EQ(::mkdirat(folder, level.c_str(), 0700), 0);
        // The inner folder is opened before the outer one is closed, as the outer descriptor is
        // what it is found through.
        const int inner = ::openat(folder, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = inner;
        ASSERT_GE(folder, 0);
    }
    const int file = ::openat(folder, "bottom.mov", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(folder);
    // Removed by descriptors too: the sandbox's clean-up goes by whole paths.
    struct DeepTreeRemover {
        // As a destructor this also runs when an ASSERT further down leaves the test early.
        fs::path root;
        std::string level;
        ~DeepTreeRemover()
        {
            // folders[0] is the root and folders[n] the folder at depth n, so a complete descent
            // ends with 21 descriptors, the last being where bottom.mov lies.
            std::vector<int> folders{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
            while (folders.back() >= 0 && folders.size() <= 20)
                folders.push_back(::openat(folders.back(), level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folders.back() >= 0)
                ::unlinkat(folders.back(), "bottom.mov", 0);
            // Goes from the deepest folder upwards, because a folder can be removed only once it
            // is empty. With 21 entries i runs from 19 to 0, and each turn closes folder i + 1 and
            // removes it from folder i. The root itself stays.
            for (std::size_t i = folders.size() - 1; i-- > 0;) {
                ::close(folders[i + 1]);
                ::unlinkat(folders[i], level.c_str(), AT_REMOVEDIR);
            }
            ::close(folders.front());
        }
    } remover{root, level};
    const std::string latin1 = "caf\xe9.mov"; // a name from an old disk, not UTF-8
    writeFile(root / latin1, "bytes");

    std::vector<NSError> errors;
    // Returning true tells the walker to carry on after an error, so that all of them are
    // collected.
    NSDirectoryEnumerator walker(fileURL(root), SkipsNone, [&](const NSURL&, const NSError& error) {
        errors.push_back(error);
        return true;
    });
    std::vector<NSURL> items = walker.allObjects();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front().localizedDescription;
    ASSERT_EQ(items.size(), 22u); // the twenty folders, the file at the bottom and the Latin-1 one
    // "caf" sorts before the run of d's, so the Latin-1 name comes first. The path must hold the
    // byte E9 unchanged.
    EXPECT_EQ(items.front().path(), (root / latin1).string());
    // Reading through the returned URL shows that the name still leads to the file.
    EXPECT_EQ(NSDataWithContentsOfURL(items.front()), (NSData{'b', 'y', 't', 'e', 's'}));
    EXPECT_EQ(items.back().lastPathComponent(), "bottom.mov");
    EXPECT_GT(items.back().path().size(), 5000u);
    // Index 0 is the Latin-1 file and 1 to 20 are the folders, so 20 is the deepest folder and 21
    // the file in it.
    EXPECT_TRUE(items[20].hasDirectoryPath());
    EXPECT_FALSE(items.back().hasDirectoryPath());
}

TEST(FileManager, UnreadableFoldersArePassedOver)
{
    const fs::path root = freshFolder("unreadable");
    writeFile(root / "a" / "x.mov", "x");
    writeFile(root / "b" / "y.mov", "x");
    fs::permissions(root / "a", fs::perms::none);
    // Permissions do not stop the superuser: the walk runs as an ordinary user, who may reach the
    // test's own folders.
    fs::permissions(sandboxDirectory(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    // The change of user ends with the child process. The result is a number: 0 for the right
    // list, 1 for a wrong one, 2 when the user could not be changed.
    const int result = inChildProcess([&] {
        if (!becomeOrdinaryUser())
            return 2;
        std::vector<std::string> seen;
        enumerateForURLs(FM, {fileURL(root)}, SkipsNone, [&](const NSURL& url) {
            seen.push_back(fs::path(url.path()).lexically_relative(root).string());
        });
        // The closed folder "a" is listed, since its parent can be read, but x.mov in it is not,
        // and the walk goes on to "b".
        if (seen != std::vector<std::string>{"a", "b", "b/y.mov"}) {
            // The list exists only in the child, so it is printed there; the number alone would
            // not show what went wrong.
            for (const auto& name : seen)
                std::fprintf(stderr, "seen: %s\n", name.c_str());
            return 1;
        }
        return 0;
    });
    // Given back before the check, so that the folder can be cleared whatever the result.
    fs::permissions(root / "a", fs::perms::owner_all);
    EXPECT_EQ(result, 0);
}

TEST(FileManager, RemovingIgnoresFailures)
{
    struct Other : NSFileManager {};
    const fs::path folder = freshFolder("removal");
    writeFile(folder / "full" / "deep" / "x.mov", "x");
    const Other other;
    // The folder goes with all its contents, not only when empty.
    tryToRemoveItemAtURL(other, fileURL(folder / "full"));
    EXPECT_FALSE(fs::exists(folder / "full"));
    tryToRemoveItemAtURL(FM, fileURL(folder / "full")); // already gone
    tryToRemoveItemAtURL(FM, NSURL::URLWithString("https://example.org/x"));

    // A link goes, not what it points at.
    writeFile(folder / "target.mov", "x");
    fs::create_symlink(folder / "target.mov", folder / "link.mov");
    tryToRemoveItemAtURL(FM, fileURL(folder / "link.mov"));
    // symlink_status() asks about the link itself. exists() on the path would follow it, and would
    // also say "gone" if the target had been removed instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link.mov")));
    EXPECT_TRUE(fs::exists(folder / "target.mov"));

    NSError error;
    // The method underneath does report the failure; it is tryToRemoveItemAtURL() that swallows
    // it.
    EXPECT_FALSE(FM->removeItemAtURL(fileURL(folder / "missing"), &error));
    EXPECT_EQ(error.code, NSFileNoSuchFileError);
    EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
}

TEST(FileManager, CreatingFolders)
{
    const fs::path folder = freshFolder("creation");
    NSError error;
    // Without the flag, missing parent folders are made as well, and a folder that is already
    // there counts as success.
    EXPECT_TRUE(createDirectoryAtURL(FM, fileURL(folder / "a" / "b" / "c"), &error));
    EXPECT_TRUE(fs::is_directory(folder / "a" / "b" / "c"));
    EXPECT_TRUE(createDirectoryAtURL(FM, fileURL(folder / "a" / "b" / "c"), &error)); // already there

    // With false only the last folder is made: its parent "x" must exist, and below, an existing
    // "a" is an error.
    EXPECT_FALSE(createDirectoryAtURL(FM, fileURL(folder / "x" / "y"), false, &error));
    EXPECT_EQ(error.code, NSFileNoSuchFileError);
    EXPECT_FALSE(createDirectoryAtURL(FM, fileURL(folder / "a"), false, &error));
    EXPECT_EQ(error.code, NSFileWriteFileExistsError);
    EXPECT_TRUE(createDirectoryAtURL(FM, fileURL(folder / "d"), false, &error));

    writeFile(folder / "file", "x");
    // Cleared first, so the text found below comes from this call and not from an earlier failure.
    error = NSError();
    // A file already holds the name, which is a failure even in the lenient form; so is a file in
    // the place of a parent.
    EXPECT_FALSE(createDirectoryAtURL(FM, fileURL(folder / "file"), &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_FALSE(createDirectoryAtURL(FM, fileURL(folder / "file" / "inside"), &error));

    // Neither e nor e/Cache exists yet: both are made, and the URL of the inner one comes back.
    const auto made = createDirectoryAtURLAppendingPathComponent(FM, fileURL(folder / "e"), "Cache", &error);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->path(), (folder / "e" / "Cache").string());
    EXPECT_TRUE(fs::is_directory(folder / "e" / "Cache"));
    EXPECT_FALSE(createDirectoryAtURLAppendingPathComponent(FM, fileURL(folder / "file"), "Cache", &error).has_value());
}

TEST(FileManager, ApplicationSupportFolders)
{
    // The test environment points the XDG data folder into its sandbox.
    const auto all = allApplicationsSupportDirectoryURL(FM);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->path(), (OrbelTest::sandboxDirectory() / "data").string());
    // Other tests use the same folder; with it gone, the check after the next call shows that
    // asking for the location does not create it.
    fs::remove_all(all->path() + "/Kadrix");
    EXPECT_EQ(applicationSupportDirectoryURL(FM, "Kadrix")->path(), all->path() + "/Kadrix");
    EXPECT_FALSE(fs::exists(all->path() + "/Kadrix"));

    const auto cache = createApplicationSupportDirectoryWithComponent(FM, "Kadrix", "Cache");
    ASSERT_TRUE(cache.has_value());
    EXPECT_EQ(cache->path(), all->path() + "/Kadrix/Cache");
    EXPECT_TRUE(fs::is_directory(cache->path()));
    // Asking again finds the folder in place and gives the same URL.
    EXPECT_EQ(createApplicationSupportDirectoryWithComponent(FM, "Kadrix", "Cache"), cache);
    EXPECT_EQ(createApplicationSupportDirectory(FM, "Kadrix")->path(), all->path() + "/Kadrix");

    // A folder that cannot be made answers none.
    writeFile(all->path() + "/Blocked", "x");
    // A plain file holds the folder's name, so neither the folder nor anything inside it can be
    // made.
    EXPECT_FALSE(createApplicationSupportDirectory(FM, "Blocked").has_value());
    EXPECT_FALSE(createApplicationSupportDirectoryWithComponent(FM, "Blocked", "Cache").has_value());
}

TEST(FileManager, ApplicationSupportFoldersOfTheMainBundle)
{
    const fs::path bundle = freshFolder("MainBundle");
    writeFile(bundle / "Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleName</key><string>Kadrix</string></dict></plist>
)");
    // From here on, calls without an application name take it from CFBundleName in this
    // Info.plist, which is Kadrix.
    ASSERT_TRUE(NSBundle::setMainBundlePath(bundle.string()));

    const std::string support = (OrbelTest::sandboxDirectory() / "data").string();
    // Starts without the folder, so the next two checks show that the location is worked out and
    // not created.
    fs::remove_all(support + "/Kadrix");
    EXPECT_EQ(applicationSupportDirectoryURL(FM)->path(), support + "/Kadrix");
    EXPECT_FALSE(fs::exists(support + "/Kadrix"));
    // With one text the argument is the component, and the name comes from the bundle.
    // createApplicationSupportDirectory() differs: its one text is the application name.
    const auto cache = createApplicationSupportDirectoryWithComponent(FM, "Cache");
    ASSERT_TRUE(cache.has_value());
    EXPECT_EQ(cache->path(), support + "/Kadrix/Cache");
    EXPECT_TRUE(fs::is_directory(cache->path()));
    EXPECT_EQ(createApplicationSupportDirectoryWithComponent(FM, "Cache"), cache);
    EXPECT_EQ(createApplicationSupportDirectory(FM)->path(), support + "/Kadrix");

    // A system without an application-support folder answers none, and never asks the bundle.
    struct Homeless : NSFileManager {
        // An empty list is how the system says that it has no such folder; the helpers must not
        // take the first element of it.
        std::vector<NSURL> URLsForDirectory(NSSearchPathDirectory, NSSearchPathDomainMask) const override { return {}; }
    };
    const Homeless homeless;
    EXPECT_FALSE(allApplicationsSupportDirectoryURL(homeless).has_value());
    EXPECT_FALSE(applicationSupportDirectoryURL(homeless).has_value());
    EXPECT_FALSE(createApplicationSupportDirectory(homeless).has_value());
    EXPECT_FALSE(createApplicationSupportDirectoryWithComponent(homeless, "Cache").has_value());
}

TEST(FileManager, AbbreviatedPaths)
{
    const std::string home = NSHomeDirectory();
    const std::string login = NSUserName();
    // An empty home would turn the first case into /Movies/x.mov and an empty login would blur the
    // others, so the test stops here.
    ASSERT_FALSE(home.empty());
    ASSERT_FALSE(login.empty());
    struct Case {
        std::string path;
        std::string expected;
    };
    // A prefix counts only when it ends at a whole folder name: the home path followed by "2" is
    // another folder and stays as it is. The /Users and /home forms with the login name are
    // shortened even where the home folder is somewhere else.
    const Case cases[] = {
        {home + "/Movies/x.mov", "~/Movies/x.mov"},
        {home, "~"},
        {home + "2/x.mov", home + "2/x.mov"},
        {"/Users/" + login + "/Movies/x.mov", "~/Movies/x.mov"},
        {"/home/" + login + "/Movies/x.mov", "~/Movies/x.mov"},
        {"/Users/" + login + "2/x.mov", "/Users/" + login + "2/x.mov"},
        // The user's folder name further into a path is someone else's folder.
        {"/Volumes/Backup/Users/" + login + "/x.mov", "/Volumes/Backup/Users/" + login + "/x.mov"},
        {"/tmp" + home + "/x.mov", "/tmp" + home + "/x.mov"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(abbreviatedPath(NSURL::fileURLWithPath(c.path, false)), c.expected);
    }
    // An address that is not a file has no path to shorten and answers none, as does an empty URL.
    EXPECT_EQ(abbreviatedPath(NSURL::URLWithString("https://example.org/x.mov")), std::nullopt);
    EXPECT_EQ(abbreviatedPath(NSURL()), std::nullopt);
}

TEST(FileManager, PathLists)
{
    const std::vector<std::string> paths{"/a/b.mov", "/c", ""};
    const std::vector<NSURL> urls = URLsFromPaths(paths);
    // The empty path still gets a URL, so the result lines up with the input index by index.
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0].path(), "/a/b.mov");
    // Going back, the URL made from the empty path is dropped, so the result can be shorter than
    // the list given; the web address below is dropped likewise.
    EXPECT_EQ(URLsToPaths(urls), (std::vector<std::string>{"/a/b.mov", "/c"}));
    EXPECT_EQ(URLsToPaths({NSURL::fileURLWithPath("/x", false), NSURL::URLWithString("https://example.org/y")}),
              (std::vector<std::string>{"/x"}));
}
