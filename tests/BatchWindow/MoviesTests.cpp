// The batch window's movies and settings: the shared controller, the form, the loading of
// movies from files and folders, the preview's text, the two count labels and the export folder.

#include "tests/BatchWindow/BatchWindowTestSupport.h"

#include "OrbelAppKit/Core/Sources/Components/LayeredTextField/LayeredTextField.h"
#include "OrbelAppKit/Core/Sources/Components/ProgressIndicator/ProgressIndicator.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelGraphics/Media/AVAsset+Media.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlider.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"
#include "Platform/AppKit/DialogSeam.h"
#include "Platform/AppKit/NSMatrix.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/Foundation/NSMutableIndexSet.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;
using namespace BatchTest;

namespace {

std::vector<std::string> sorted(std::vector<std::string> names)
{
    // The names are a copy, so the caller's list keeps its order. Used where the order of arrival
    // is not fixed.
    std::sort(names.begin(), names.end());
    return names;
}

NSIndexSet rows(std::initializer_list<NSInteger> indexes)
{
    NSMutableIndexSet set;
    std::for_each(indexes.begin(), indexes.end(), [&set](NSInteger index) { set.addIndex(index); });
    return set;
}

} // namespace

// Needs a process in which nobody has asked for the shared controller yet, since the flag stays
// set once it is made.
TEST(BatchWindowShared, OneControllerMadeOnFirstUseAndTheFlagSaysSoWithoutMakingIt)
{
    EXPECT_FALSE(BatchWindowController::sharedControllerIsLoaded());
    // Asked twice, because a check that made the controller would answer true the second time.
    EXPECT_FALSE(BatchWindowController::sharedControllerIsLoaded());
    const BatchWindowController* fromThread = nullptr;
    // Two first uses at the same time must still give a single controller. Only the addresses are
    // compared.
    std::thread other([&] { fromThread = BatchWindowController::sharedController().get(); });
    const BatchWindowController* fromMain = BatchWindowController::sharedController().get();
    // The join has to come before fromThread is read, as the other thread writes it without a
    // lock.
    other.join();
    EXPECT_EQ(fromThread, fromMain);
    EXPECT_EQ(BatchWindowController::sharedController().get(), fromMain);
    EXPECT_TRUE(BatchWindowController::sharedControllerIsLoaded());
    // Made, not yet shown: the window loads when first asked for.
    EXPECT_FALSE(BatchWindowController::sharedController()->isWindowLoaded());
    // The form's name is known before the window is loaded from it.
    EXPECT_EQ(BatchWindowController::sharedController()->windowNibName(), "BatchWindow");
}

TEST(BatchWindowForm, EveryOutletIsConnectedAndTheWindowStartsEmpty)
{
    // The label texts below are compared in English, so the language is fixed before the form
    // loads.
    NSBundle::setPreferredLanguages({"en"});
    const auto controller = makeController();
    ASSERT_NE(controller->movieView(), nullptr);
    ASSERT_NE(controller->movieSlider(), nullptr);
    ASSERT_NE(controller->movieInfoField(), nullptr);
    ASSERT_NE(controller->openFilesProgress(), nullptr);
    ASSERT_NE(controller->moviesTableView(), nullptr);
    ASSERT_NE(controller->tasksTableView(), nullptr);
    ASSERT_NE(controller->grabsRadioButton(), nullptr);
    ASSERT_NE(controller->everyField(), nullptr);
    ASSERT_NE(controller->framesField(), nullptr);
    ASSERT_NE(controller->maxSizeField(), nullptr);
    ASSERT_NE(controller->exportFolderField(), nullptr);
    ASSERT_NE(controller->formatPopUp(), nullptr);
    ASSERT_NE(controller->outputErrorPopUp(), nullptr);
    ASSERT_NE(controller->logFileErrorPopUp(), nullptr);
    ASSERT_NE(controller->selectedMoviesLabel(), nullptr);
    ASSERT_NE(controller->generatedFramesLabel(), nullptr);

    NSWindow* window = controller->window();
    EXPECT_EQ(window->delegate(), controller.get());
    // One controller serves both tables, so its data source and delegate methods have to go by the
    // table they are given.
    for (NSTableView* table : {controller->moviesTableView(), controller->tasksTableView()}) {
        EXPECT_EQ(table->dataSource(), controller.get());
        EXPECT_EQ(table->delegate(), controller.get());
    }
    // The selected index of the format pop-up is the format's raw value.
    EXPECT_EQ(controller->formatPopUp()->itemTitles(), (std::vector<std::string>{"PNG", "JPEG", "TIFF"}));
    EXPECT_EQ(controller->outputErrorPopUp()->numberOfItems(), 2);
    EXPECT_EQ(controller->logFileErrorPopUp()->numberOfItems(), 2);
    // Row 0 takes a frame at an interval and row 1 a fixed number of frames; the count tests below
    // select them by these numbers.
    EXPECT_EQ(controller->grabsRadioButton()->numberOfRows(), 2);
    // Only the movies' file names sort.
    const NSTableColumn* filename = controller->moviesTableView()->tableColumnWithIdentifier("filename");
    ASSERT_NE(filename, nullptr);
    // The prototype is what a first click on the column header sorts by: file names, ascending.
    EXPECT_EQ(filename->sortDescriptorPrototype(), NSSortDescriptor("filename", true));
    for (const auto& column : controller->tasksTableView()->tableColumns())
        EXPECT_FALSE(column->sortDescriptorPrototype());

    EXPECT_TRUE(controller->movies().empty());
    EXPECT_FALSE(controller->exportFolderURL());
    EXPECT_EQ(controller->exportFolderField()->stringValue(), "");
    EXPECT_EQ(controller->selectedMoviesLabel()->stringValue(), "Selected movies: 0");
    EXPECT_EQ(controller->generatedFramesLabel()->stringValue(), "Frames to extract: 0");
    // An empty selection has a text of its own, so the field is visible from the start.
    EXPECT_EQ(controller->movieInfoField()->string(), "No movie selected");
    EXPECT_FALSE(controller->movieInfoField()->isHidden());
}

TEST(BatchWindowForm, ControllerWithoutTheFormHasNoOutlets)
{
    // A null form name gives a controller without a window. Asking it for outlets or movies has to
    // work all the same.
    const auto controller = std::make_shared<BatchWindowController>(nullptr);
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(controller->moviesTableView(), nullptr);
    EXPECT_TRUE(controller->movies().empty());
    // A controller made directly does not count as the shared one. This holds only in a process
    // where the shared one has not been made.
    EXPECT_FALSE(BatchWindowController::sharedControllerIsLoaded());
}

// A tree with movies at several depths, hidden files and folders, a link that loops back to
// its folder, a link to a movie, a file that is no movie and a folder named like a movie.
TEST(BatchWindowMovies, AFolderIsWalkedToFullDepthWithoutHiddenItemsOrLoops)
{
    const auto controller = makeController();
    // d.mp4 has a plain name but lies in a hidden folder, so it is left out with it. folder.mov is
    // a folder in spite of its name, so it is walked and gives f.mp4.
    const fs::path tree = moviesFolder(
        "tree",
        {"a.mp4", "one/b.mov", "one/two/three/c.m4v", ".hidden.mp4", ".cache/d.mp4", "one/.e.mp4", "folder.mov/f.mp4"});
    // Followed, this link would lead back to b.mov and c.m4v again and again; both are expected
    // once.
    fs::create_directory_symlink(tree / "one", tree / "one" / "two" / "loop");
    // A link to a file is listed under the link's own name, next to the movie it points to.
    fs::create_symlink(tree / "a.mp4", tree / "one" / "link.mkv");
    OrbelTest::writeFile(tree / "notes.txt", "not a movie");
    OrbelTest::writeFile(tree / "one" / "clip.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");

    loadAndWait(*controller, {tree});
    // The order in which a folder's entries are read is not fixed, so the names are sorted before
    // they are compared.
    EXPECT_EQ(sorted(filenames(*controller)),
              (std::vector<std::string>{"a.mp4", "b.mov", "c.m4v", "f.mp4", "link.mkv"}));
    EXPECT_EQ(controller->moviesTableView()->numberOfRows(), 5);
}

TEST(BatchWindowMovies, FilesAreAddedInOrderTwiceWhenChosenTwiceAndNonMoviesAreSkipped)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("files", {"x.mp4", "y.mov"});
    const fs::path broken = unplayableMovie(folder, "broken.mov");
    OrbelTest::writeFile(folder / "readme.txt", "text");
    // Of the four paths the text file and the missing one drop out. The rest keep the order given,
    // y before x, not the order of their names.
    loadAndWait(*controller, {folder / "y.mov", folder / "readme.txt", folder / "x.mp4", folder / "missing.mp4"});
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"y.mov", "x.mp4"}));
    // Appended, duplicates kept, an unplayable movie listed all the same.
    loadAndWait(*controller, {folder / "x.mp4", broken});
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"y.mov", "x.mp4", "x.mp4", "broken.mov"}));
    // The same file chosen twice gives two Movie objects, so the two rows stay independent of each
    // other.
    EXPECT_NE(controller->movies()[1], controller->movies()[2]);
    EXPECT_FALSE(controller->movies()[3]->playable());
}

TEST(BatchWindowMovies, TheOpenPanelChoosesFilesAndFoldersAndACancelChangesNothing)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("chosen", {"a.mp4", "inside/b.mp4"});
    {
        // The block ends this script before the next one is made, so each sees only the requests
        // of its own panel.
        DialogScript script;
        script.answer(DialogAnswer::cancel());
        controller->openMovieFiles(nullptr);
        // The panel opens as a sheet and may be answered after openMovieFiles has returned, so the
        // queue has to run first.
        ASSERT_TRUE(waitFor([&] { return script.requests().size() == 1; }));
        const DialogRequest& request = script.requests()[0];
        EXPECT_EQ(request.kind, DialogRequest::Kind::OpenPanel);
        EXPECT_TRUE(request.sheet);
        EXPECT_TRUE(request.canChooseFiles);
        EXPECT_TRUE(request.canChooseDirectories);
        EXPECT_TRUE(request.allowsMultipleSelection);
        EXPECT_EQ(request.allowedFileTypes, AVVideoFilesExtension());
        // The condition never holds, so this just runs the queue for 0.2 seconds. A load wrongly
        // started by the cancel would have time to show.
        waitFor([] { return false; }, 0.2);
        EXPECT_TRUE(controller->movies().empty());
        EXPECT_EQ(controller->loadingsInProgress(), 0);
    }
    DialogScript script;
    script.answer(DialogAnswer::ok({(folder / "a.mp4").string(), (folder / "inside").string()}));
    controller->openMovieFiles(nullptr);
    // No loading is in progress before the answer arrives either, so the count alone could end the
    // wait too early; the two movies are asked for as well.
    ASSERT_TRUE(waitFor([&] { return controller->movies().size() == 2 && controller->loadingsInProgress() == 0; }));
    // The chosen folder is walked and gives b.mp4, after the file that was chosen before it.
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"a.mp4", "b.mp4"}));
}

TEST(BatchWindowMovies, TwoLoadingsAtOnceBothArriveAndTheIndicatorStopsAfterTheFirst)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("two", {"a/1.mp4", "a/2.mp4", "b/3.mp4"});
    controller->loadMovies({NSURL::fileURLWithPath((folder / "a").string())});
    controller->loadMovies({NSURL::fileURLWithPath((folder / "b").string())});
    // Both loadings are counted as soon as they are asked for, before the queue has run.
    EXPECT_EQ(controller->loadingsInProgress(), 2);
    ASSERT_TRUE(waitFor([&] { return controller->loadingsInProgress() == 0; }));
    // Either loading may finish first, so the order between the two folders is left open.
    EXPECT_EQ(sorted(filenames(*controller)), (std::vector<std::string>{"1.mp4", "2.mp4", "3.mp4"}));
}

TEST(BatchWindowMovies, RemovingTheSelectedMovies)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("remove", {"a.mp4", "b.mp4", "c.mp4", "d.mp4"});
    loadAndWait(*controller, {folder / "a.mp4", folder / "b.mp4", folder / "c.mp4", folder / "d.mp4"});
    // The rows count as they stood before the removal. Were row 0 removed first and row 2 looked
    // up afterwards, d.mp4 would go instead of c.mp4.
    selectMovies(*controller, rows({0, 2}));
    controller->removeSelectedMovies(nullptr);
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"b.mp4", "d.mp4"}));
    EXPECT_EQ(controller->moviesTableView()->numberOfRows(), 2);
}

TEST(BatchWindowPreview, TheInformationTextFollowsTheSelection)
{
    NSBundle::setPreferredLanguages({"en"});
    const auto controller = makeController();
    const fs::path folder = moviesFolder("preview", {"a.mp4", "b.mp4"});
    // The unplayable movie comes last and so has index 2 in the cases below.
    loadAndWait(*controller, {folder / "a.mp4", folder / "b.mp4", unplayableMovie(folder, "broken.mov")});
    LayeredTextField* info = controller->movieInfoField();

    // shown is the index of the movie expected in the preview; without a value, the view and the
    // slider must hold no movie.
    struct Case {
        NSIndexSet selection;
        std::string text;
        bool hidden;
        std::optional<std::size_t> shown;
    };
    const Case cases[] = {
        {NSIndexSet(), "No movie selected", false, std::nullopt},
        {rows({0}), "This movie cannot be played", true, 0}, // one playable movie: the preview alone
        {rows({2}), "This movie cannot be played", false, 2},
        {rows({0, 1}), "Several movies selected", false, std::nullopt},
        {rows({1}), "This movie cannot be played", true, 1},
    };
    // All cases run on one controller, each starting from the selection before it. The text
    // therefore has to come back after being hidden, and the preview has to be emptied when
    // several movies are selected.
    for (const Case& c : cases) {
        controller->moviesTableView()->selectRowIndexes(c.selection, false);
        SCOPED_TRACE(c.text);
        // The text is compared even where the field is hidden: a single selected movie sets the
        // same text whether it plays or not, and only the hiding differs.
        EXPECT_EQ(info->string(), c.text);
        EXPECT_EQ(info->isHidden(), c.hidden);
        const MovieRef expected = c.shown ? controller->movies()[*c.shown] : nullptr;
        // The view and the slider have to change together, or the slider would move through
        // another movie than the one shown.
        EXPECT_EQ(controller->movieView()->movie(), expected);
        EXPECT_EQ(controller->movieSlider()->movie(), expected);
    }
}

// The frames label adds the counts of the splitter the tasks will get, movie by movie, with
// the controls as they are now.
TEST(BatchWindowCounts, TheLabelsCountWhatTheSplitterPlans)
{
    NSBundle::setPreferredLanguages({"en"});
    const auto controller = makeController();
    const fs::path folder = moviesFolder("counts", {"a.mp4", "b.mp4"});
    loadAndWait(*controller, {folder / "a.mp4", folder / "b.mp4", unplayableMovie(folder, "broken.mov")});

    // mode is the row of the radio button. In mode 0 the expected totals are the whole intervals
    // that fit into 5 s, less one: every 0.5 gives 10 - 1 = 9, every 2 gives 2 - 1 = 1, every 5
    // gives 1 - 1 = 0. In mode 1 each selected movie adds the number of frames, so three movies
    // give 3 * 12 = 36, and zero or a negative number gives 0.
    struct Case {
        NSInteger mode;
        double every;
        NSInteger frames;
        NSIndexSet selection;
        NSInteger total;
    };
    // The movie lasts 5 s: one frame every second gives the 4 times strictly inside it.
    const Case cases[] = {
        {1, 1, 12, rows({0, 1}), 24},    {1, 1, 12, rows({0}), 12},
        {1, 1, 12, rows({0, 1, 2}), 36}, // a number of frames counts whatever the duration
        {1, 1, 0, rows({0, 1}), 0},      {1, 1, -3, rows({0, 1}), 0},
        {0, 1, 12, rows({0, 1}), 8},     {0, 2, 12, rows({0}), 1},
        {0, 0.5, 12, rows({0}), 9},      {0, 5, 12, rows({0}), 0},
        {0, 0, 12, rows({0}), 0},        {0, 1, 12, rows({2}), 0}, // no duration: no interval fits
        {0, 1, 12, NSIndexSet(), 0},
    };
    for (const Case& c : cases) {
        // Setting the controls from code does not run their actions, so changeSettings is called
        // below to bring the labels up to date.
        controller->grabsRadioButton()->selectCellAtRow(c.mode, 0);
        controller->everyField()->setDoubleValue(c.every);
        controller->framesField()->setIntegerValue(c.frames);
        controller->moviesTableView()->selectRowIndexes(c.selection, false);
        controller->changeSettings(nullptr);
        // The total is added up again from the splitter of each selected movie, so the label is
        // checked both against the table and against what the tasks would get.
        NSInteger fromSplitter = 0;
        for (const NSInteger index : c.selection)
            fromSplitter +=
                controller->settingsSplitterForMovie(*controller->movies()[std::size_t(index)]).timesCount();
        // The mode, interval and frame count name the failing case, as many cases share the same
        // checks.
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " every " + std::to_string(c.every) + " frames "
                     + std::to_string(c.frames));
        EXPECT_EQ(fromSplitter, c.total);
        EXPECT_EQ(controller->generatedFramesLabel()->stringValue(), "Frames to extract: " + std::to_string(c.total));
        // The unplayable movie counts as selected too, even where it adds no frames.
        EXPECT_EQ(controller->selectedMoviesLabel()->stringValue(),
                  "Selected movies: " + std::to_string(c.selection.count()));
    }
}

TEST(BatchWindowCounts, ChangingAControlRecountsThroughItsAction)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("recount", {"a.mp4"});
    loadAndWait(*controller, {folder / "a.mp4"});
    controller->moviesTableView()->selectRowIndexes(NSIndexSet(0), false);
    // The window is shown and made key before text is typed into one of its fields.
    controller->window()->makeKeyAndOrderFront();
    // Typing runs the field's action, so the label follows without a call of changeSettings.
    EXPECT_TRUE(controller->framesField()->takeTypedText("30", true));
    EXPECT_EQ(controller->generatedFramesLabel()->stringValue(), "Frames to extract: 30");
    // This sets the value without an action; the recount comes from choosing the row on the next
    // line.
    controller->everyField()->setDoubleValue(1);
    controller->grabsRadioButton()->chooseRow(0);
    // With the interval row chosen, the typed 30 no longer matters: 5 s at one frame a second
    // gives 5 - 1 = 4.
    EXPECT_EQ(controller->generatedFramesLabel()->stringValue(), "Frames to extract: 4");
}

TEST(BatchWindowExportFolder, ChosenShownAbbreviatedAndCleared)
{
    const auto controller = makeController();
    // The home folder is read from the environment, because the shortened path checked below
    // begins there.
    const fs::path home = std::getenv("HOME");
    const fs::path grabs = home / "Pictures" / "Grabs";
    fs::create_directories(grabs);
    {
        DialogScript script;
        script.answer(DialogAnswer::cancel());
        controller->chooseExportFolder(nullptr);
        ASSERT_TRUE(waitFor([&] { return script.requests().size() == 1; }));
        const DialogRequest& request = script.requests()[0];
        EXPECT_FALSE(request.canChooseFiles);
        EXPECT_TRUE(request.canChooseDirectories);
        EXPECT_TRUE(request.canCreateDirectories);
        // Compared with the looked-up text instead of a fixed one, so the check does not depend on
        // the language.
        EXPECT_EQ(request.prompt, local(MB, "BatchWC.ChooseExportFolder.PromptTitle"));
        // Lets the queue run a little longer, so that a folder wrongly set by the cancel would
        // show.
        waitFor([] { return false; }, 0.1);
        EXPECT_FALSE(controller->exportFolderURL());
    }
    DialogScript script;
    script.answer(DialogAnswer::ok({grabs.string()}));
    controller->chooseExportFolder(nullptr);
    // The optional stays empty until the sheet has been answered, so its having a value marks the
    // end of the wait.
    ASSERT_TRUE(waitFor([&] { return controller->exportFolderURL().has_value(); }));
    EXPECT_EQ(controller->exportFolderURL()->path(), grabs.string());
    // Only the field shortens the home folder to a tilde; the URL keeps the full path, which file
    // operations need.
    EXPECT_EQ(controller->exportFolderField()->stringValue(), "~/Pictures/Grabs");
    controller->clearExportFolder(nullptr);
    // Clearing takes the URL back to no value, not to an empty path, and empties the field with
    // it.
    EXPECT_FALSE(controller->exportFolderURL());
    EXPECT_EQ(controller->exportFolderField()->stringValue(), "");
}
