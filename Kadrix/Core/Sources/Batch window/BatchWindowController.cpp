/*
 * Runs the batch window: a list of movies to grab frames from, the settings for the grabs and the
 * tasks made from them. Building the form connects its controls to named actions, then observers
 * and first values are set. Movies are found on a background queue and handed in parts to the main
 * thread, where they join the list. Selections feed the labels, the preview and the enabled state
 * of the buttons. A count of window closings, noted by each loading at its start, lets one that
 * outlives a closing end without adding movies.
 */
#include "Kadrix/Core/Sources/Batch window/BatchWindowController.h"

#include "OrbelAppKit/Core/Sources/Components/LayeredTextField/LayeredTextField.h"
#include "OrbelAppKit/Core/Sources/Components/ProgressIndicator/ProgressIndicator.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSControl+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextField+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSFileManager+Files.h"
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "OrbelFoundation/Core/Sources/Text/Array+Collections.h"
#include "OrbelGraphics/Media/AVAsset+Media.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlider.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"
#include "Platform/AppKit/NSMatrix.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSNumberFormatter.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/UTType.h"
#include "Platform/QuartzCore/CATextLayer.h"

#include "ui_BatchWindow.h"

#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

namespace {

// Raised by the controller's default constructor, so that other code can ask whether the shared
// controller was made without making it. Atomic, so it may be read from any thread.
std::atomic<bool> sharedIsLoaded{false};

constexpr char BatchWindowNibName[] = "BatchWindow";

// How often a loading hands the movies found so far to the list: often enough that a large
// folder fills the table as it goes, seldom enough that the table is not reloaded per movie.
constexpr auto loadingHandOffInterval = std::chrono::milliseconds(100);

// Stops the program at load time, naming the outlet, when the form lacks a widget the controller
// needs, rather than leaving a null to be met later.
template <class T>
T* connected(T* outlet, const char* name)
{
    if (!outlet)
        fatalError(std::string("The batch window's outlet ") + name + " is not connected");
    return outlet;
}

// Formatter for the number fields: nothing below 0, and up to six decimals where fractions are
// allowed. The frame count and the maximum size use it with whole numbers, the interval with
// fractions.
std::shared_ptr<NSNumberFormatter> numberFormatter(bool allowsFloats)
{
    auto formatter = std::make_shared<NSNumberFormatter>();
    formatter->allowsFloats = allowsFloats;
    formatter->minimum = 0;
    formatter->maximumFractionDigits = 6;
    return formatter;
}

std::shared_ptr<NSTableColumn> column(const std::string& identifier, const std::string& title, CGFloat width)
{
    auto column = std::make_shared<NSTableColumn>(identifier);
    column->setTitle(title);
    column->setWidth(width);
    column->setEditable(false);
    return column;
}

} // namespace

// One loading of movies: where its movies go, and how many it has put there.
struct BatchWindowController::Loading {
    // Where the first movie goes, as asked by a drop; without it the movies go to the end of the
    // list.
    std::optional<NSInteger> row;
    // Movies inserted so far, added to the row so that a later hand-off continues after the
    // earlier ones.
    NSInteger delivered = 0;
    // The controller's count of closings when the loading began; a difference at delivery means
    // the window was closed in between.
    int closings = 0;
};

// --- The shared controller

const std::shared_ptr<BatchWindowController>& BatchWindowController::sharedController()
{
    // Never destroyed: its window must not outlive the application object it belongs to.
    static const auto* shared = new std::shared_ptr<BatchWindowController>(std::make_shared<BatchWindowController>());
    return *shared;
}

bool BatchWindowController::sharedControllerIsLoaded()
{
    return sharedIsLoaded.load();
}

void BatchWindowController::setSharedControllerIsLoaded(bool loaded)
{
    sharedIsLoaded.store(loaded);
}

NSInteger BatchWindowController::processingTasksCount()
{
    return TasksManager::sharedManager()->processingTasksCount();
}

BatchWindowController::BatchWindowController() : BatchWindowController(nullptr)
{
    // Only this constructor raises the loaded flag and sets the form's name, which loadWindow
    // checks; a controller made around a given window goes without both.
    setSharedControllerIsLoaded(true);
    m_windowNibName = BatchWindowNibName;
}

BatchWindowController::BatchWindowController(NSWindow* window) : NSWindowController(window)
{
    registerActions();
}

BatchWindowController::~BatchWindowController()
{
    // The observers were added only if windowDidLoad ran. They go first, since a notification must
    // not reach a controller that is half destroyed.
    if (m_observing)
        NC->removeObserver(this);
    // window() may build the window on first call, so isWindowLoaded is asked first: a controller
    // never shown does not build a form just to be destroyed.
    if (NSWindow* window = isWindowLoaded() ? this->window() : nullptr)
        window->setDelegate(nullptr);
    for (NSTableView* table : {m_moviesTableView.data(), m_tasksTableView.data()}) {
        if (table) {
            // The delegate goes first: dropping the data source reloads the table, which would
            // tell a controller that is being destroyed of a new selection.
            table->setDelegate(nullptr);
            table->setDataSource(nullptr);
        }
    }
}

void BatchWindowController::registerActions()
{
    // The controls and buttons name their actions by these strings, so a name changed here must
    // change in loadWindow too.
    registerAction("changeSettings:", &BatchWindowController::changeSettings);
    registerAction("chooseExportFolder:", &BatchWindowController::chooseExportFolder);
    registerAction("clearExportFolder:", &BatchWindowController::clearExportFolder);
    registerAction("openMovieFiles:", &BatchWindowController::openMovieFiles);
    registerAction("removeSelectedMovies:", &BatchWindowController::removeSelectedMovies);
    registerAction("launchGrabTasks:", &BatchWindowController::launchGrabTasks);
    registerAction("openSelectedTasks:", &BatchWindowController::openSelectedTasks);
    registerAction("stopSelectedTasks:", &BatchWindowController::stopSelectedTasks);
    registerAction("resumeSelectedTasks:", &BatchWindowController::resumeSelectedTasks);
    registerAction("cancelSelectedTasks:", &BatchWindowController::cancelSelectedTasks);
    registerAction("removeFinishedTasks:", &BatchWindowController::removeFinishedTasks);
}

// --- Outlets

MovieView* BatchWindowController::movieView() const
{
    // loadWindow fills the outlet behind this accessor and those that follow; before that, callers
    // should be ready for null, as the other methods of this class are.
    return m_movieView;
}
MovieSlider* BatchWindowController::movieSlider() const
{
    return m_movieSlider;
}
LayeredTextField* BatchWindowController::movieInfoField() const
{
    return m_movieInfoField;
}
ProgressIndicator* BatchWindowController::openFilesProgress() const
{
    return m_openFilesProgress;
}
NSTableView* BatchWindowController::moviesTableView() const
{
    return m_moviesTableView;
}
NSTableView* BatchWindowController::tasksTableView() const
{
    return m_tasksTableView;
}
NSMatrix* BatchWindowController::grabsRadioButton() const
{
    return m_grabsRadioButton;
}
NSTextField* BatchWindowController::everyField() const
{
    return m_everyField;
}
NSTextField* BatchWindowController::framesField() const
{
    return m_framesField;
}
NSTextField* BatchWindowController::maxSizeField() const
{
    return m_maxSizeField;
}
NSTextField* BatchWindowController::exportFolderField() const
{
    return m_exportFolderField;
}
NSPopUpButton* BatchWindowController::formatPopUp() const
{
    return m_formatPopUp;
}
NSPopUpButton* BatchWindowController::outputErrorPopUp() const
{
    return m_outputErrorPopUp;
}
NSPopUpButton* BatchWindowController::logFileErrorPopUp() const
{
    return m_logFileErrorPopUp;
}
NSTextField* BatchWindowController::selectedMoviesLabel() const
{
    return m_selectedMoviesLabel;
}
NSTextField* BatchWindowController::generatedFramesLabel() const
{
    return m_generatedFramesLabel;
}

QPushButton* BatchWindowController::launchButton() const
{
    return m_launchButton;
}
QPushButton* BatchWindowController::removeMoviesButton() const
{
    return m_removeMoviesButton;
}
QPushButton* BatchWindowController::clearExportFolderButton() const
{
    return m_clearExportFolderButton;
}
QPushButton* BatchWindowController::stopTasksButton() const
{
    return m_stopTasksButton;
}
QPushButton* BatchWindowController::resumeTasksButton() const
{
    return m_resumeTasksButton;
}
QPushButton* BatchWindowController::cancelTasksButton() const
{
    return m_cancelTasksButton;
}
QPushButton* BatchWindowController::openTasksButton() const
{
    return m_openTasksButton;
}
QPushButton* BatchWindowController::removeFinishedTasksButton() const
{
    return m_removeFinishedTasksButton;
}

// --- Loading the form

void BatchWindowController::loadWindow()
{
    // The form is built only for the controller that was given this form's name; others keep the
    // window they have.
    if (m_windowNibName != BatchWindowNibName)
        return;
    auto* window = new NSWindow(CGRectMake(0, 0, 1040, 708),
                                NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable);
    window->setTitle(local(MB, "BatchWC.WindowTitle"));
    setWindow(window);

    // This only holds pointers while the controls are set up; the widgets belong to the window's
    // content view and live on when it goes out of scope.
    Ui::BatchWindow form;
    form.setupUi(window->contentView());
    m_movieView = connected(form.movieView, "movieView");
    m_movieSlider = connected(form.movieSlider, "movieSlider");
    m_movieInfoField = connected(form.movieInfoField, "movieInfoField");
    m_openFilesProgress = connected(form.openFilesProgress, "openFilesProgress");
    m_moviesTableView = connected(form.moviesTableView, "moviesTableView");
    m_tasksTableView = connected(form.tasksTableView, "tasksTableView");
    m_grabsRadioButton = connected(form.grabsRadioButton, "grabsRadioButton");
    m_everyField = connected(form.everyField, "everyField");
    m_framesField = connected(form.framesField, "framesField");
    m_maxSizeField = connected(form.maxSizeField, "maxSizeField");
    m_exportFolderField = connected(form.exportFolderField, "exportFolderField");
    m_formatPopUp = connected(form.formatPopUp, "formatPopUp");
    m_outputErrorPopUp = connected(form.outputErrorPopUp, "outputErrorPopUp");
    m_logFileErrorPopUp = connected(form.logFileErrorPopUp, "logFileErrorPopUp");
    m_selectedMoviesLabel = connected(form.selectedMoviesLabel, "selectedMoviesLabel");
    m_generatedFramesLabel = connected(form.generatedFramesLabel, "generatedFramesLabel");

    // What the form cannot say of our own controls: columns, items, rows and first values.
    m_moviesTableView->addTableColumn(column("filename", "Filename", 196));
    // The titles are more than headings: tableViewObjectValue picks a cell's value by them, while
    // the identifiers serve to look a column up.
    m_moviesTableView->addTableColumn(column("resolution", "Resolution", 96));
    m_moviesTableView->addTableColumn(column("duration", "Duration", 96));
    m_moviesTableView->setAllowsMultipleSelection(true);
    m_moviesTableView->setUsesAlternatingRowBackgroundColors(true);
    m_tasksTableView->addTableColumn(column("filename", "Filename", 150));
    m_tasksTableView->addTableColumn(column("state", "State", 80));
    m_tasksTableView->addTableColumn(column("failed", "Failed", 48));
    m_tasksTableView->addTableColumn(column("progress", "Progress", 64));
    m_tasksTableView->addTableColumn(column("frame", "Frame", 56));
    m_tasksTableView->addTableColumn(column("total", "Total", 56));
    m_tasksTableView->addTableColumn(column("destination", "Destination", 120));
    m_tasksTableView->setAllowsMultipleSelection(true);
    m_tasksTableView->setUsesAlternatingRowBackgroundColors(true);
    for (NSTableView* table : {m_moviesTableView.data(), m_tasksTableView.data()}) {
        table->setDataSource(this);
        table->setDelegate(this);
    }

    // Row 0 must stay the interval and row 1 the number of frames, since settingsSplitterForMovie
    // tests for row 0. A fresh window starts on row 1 with 12 frames.
    m_grabsRadioButton->addRowWithTitle("One frame every");
    m_grabsRadioButton->addRowWithTitle("A number of frames");
    m_grabsRadioButton->selectCellAtRow(1, 0);
    m_everyField->setFormatter(numberFormatter(true));
    m_everyField->setDoubleValue(10);
    m_framesField->setFormatter(numberFormatter(false));
    m_framesField->setIntegerValue(12);
    m_maxSizeField->setFormatter(numberFormatter(false));
    m_maxSizeField->setIntegerValue(0);
    // Raw-value order: the selected index is the format's raw value.
    m_formatPopUp->addItemsWithTitles({"PNG", "JPEG", "TIFF"});
    // launchGrabTasks compares the index of this pop-up, and of the log one, with 1, so the order
    // of the titles carries the meaning. A fresh window starts on keeping existing files.
    m_outputErrorPopUp->addItemsWithTitles({"Replace them", "Keep them, write under new names"});
    m_outputErrorPopUp->selectItemAtIndex(1);
    m_logFileErrorPopUp->addItemsWithTitles({"Write no log", "Write a log into the export folder"});
    m_exportFolderField->setEditable(false);
    m_exportFolderField->setSelectable(true);
    makeLabel(*m_selectedMoviesLabel);
    makeLabel(*m_generatedFramesLabel);
    m_openFilesProgress->setStyle(NSProgressIndicatorStyle::Spinning);
    m_openFilesProgress->setIndeterminate(true);
    m_openFilesProgress->setDisplayedWhenStopped(false);
    m_openFilesProgress->setMinimalDelay(0.5);

    // A change in one of these controls only refreshes the frame count shown; the tasks read the
    // controls themselves at launch.
    for (NSControl* control :
         std::initializer_list<NSControl*>{m_grabsRadioButton, m_everyField, m_framesField, m_maxSizeField,
                                           m_formatPopUp, m_outputErrorPopUp, m_logFileErrorPopUp}) {
        control->setTarget(this);
        control->setAction("changeSettings:");
    }
    for (NSTextField* field : {m_everyField.data(), m_framesField.data(), m_maxSizeField.data()})
        field->setSendsActionOnEndEditing(true);
    const auto failures = NSNib::connectActions({
        {form.addMoviesButton, "clicked()", this, "openMovieFiles:"},
        {form.removeMoviesButton, "clicked()", this, "removeSelectedMovies:"},
        {form.chooseExportFolderButton, "clicked()", this, "chooseExportFolder:"},
        {form.clearExportFolderButton, "clicked()", this, "clearExportFolder:"},
        {form.launchButton, "clicked()", this, "launchGrabTasks:"},
        {form.stopTasksButton, "clicked()", this, "stopSelectedTasks:"},
        {form.resumeTasksButton, "clicked()", this, "resumeSelectedTasks:"},
        {form.cancelTasksButton, "clicked()", this, "cancelSelectedTasks:"},
        {form.openTasksButton, "clicked()", this, "openSelectedTasks:"},
        {form.removeFinishedTasksButton, "clicked()", this, "removeFinishedTasks:"},
    });
    if (!failures.empty())
        fatalError("The batch window's form is not connected: " + failures.front());
    form.launchButton->setDefault(true);
    m_launchButton = form.launchButton;
    m_removeMoviesButton = form.removeMoviesButton;
    m_clearExportFolderButton = form.clearExportFolderButton;
    m_stopTasksButton = form.stopTasksButton;
    m_resumeTasksButton = form.resumeTasksButton;
    m_cancelTasksButton = form.cancelTasksButton;
    m_openTasksButton = form.openTasksButton;
    m_removeFinishedTasksButton = form.removeFinishedTasksButton;

    window->setDelegate(this);
    NSNib::awaken(window->contentView(), {this});
    window->center();
}

void BatchWindowController::windowDidLoad()
{
    NSWindowController::windowDidLoad();
    // Observing is limited to this manager's notifications. Tasks added or removed by other code
    // then reach the table without a call to the controller.
    const auto& manager = TasksManager::sharedManager();
    NC->addObserver(this, &BatchWindowController::tasksManagerDidAddTasks,
                    std::string(TasksManagerDidAddTasksNotification), manager.get());
    NC->addObserver(this, &BatchWindowController::tasksManagerDidRemoveTasks,
                    std::string(TasksManagerDidRemoveTasksNotification), manager.get());
    m_observing = true;

    if (m_movieInfoField) {
        m_movieInfoField->setAlignmentMode(kCAAlignmentCenter);
        m_movieInfoField->setAttributes(
            NSTextAttributes(std::nullopt, 18, NSColor::whiteColor(), NSTextAlignment::Left).dictionary());
    }
    if (m_moviesTableView) {
        // Of the columns set up in loadWindow only this one gets a sort for header clicks; its key
        // is one that movieValueForKey answers directly.
        if (NSTableColumn* filename = m_moviesTableView->tableColumnWithIdentifier("filename"))
            filename->setSortDescriptorPrototype(NSSortDescriptor::sortDescriptorWithKey("filename", true));
        m_moviesTableView->registerForDraggedTypes({NSFilenamesPboardType});
    }
    updateSelectionLabels();
    updateMovieInfo();
    validateButtons();
}

void BatchWindowController::validateButtons()
{
    const bool moviesSelected = movieSelection().count() != 0;
    if (m_launchButton) {
        // Launching needs both a selected movie and a folder; the tool tip names the first thing
        // missing, movies before folder, and is emptied when both are there.
        m_launchButton->setEnabled(moviesSelected && m_exportFolderURL);
        std::string why;
        if (!moviesSelected)
            why = local(MB, "BatchWC.LaunchButton.NoMovieToolTip");
        else if (!m_exportFolderURL)
            why = local(MB, "BatchWC.LaunchButton.NoFolderToolTip");
        m_launchButton->setToolTip(QString::fromStdString(why));
    }
    if (m_removeMoviesButton)
        m_removeMoviesButton->setEnabled(moviesSelected);
    if (m_clearExportFolderButton)
        m_clearExportFolderButton->setEnabled(m_exportFolderURL.has_value());

    const auto& tasks = TasksManager::sharedManager()->tasks();
    // One selected task that can take an action is enough to enable its button: a stopped task
    // selected with a processing one enables both Stop and Resume. The action then goes to each
    // selected task.
    bool canStop = false;
    bool canResume = false;
    bool canCancel = false;
    bool hasFolder = false;
    for (const NSInteger index : selectedTaskIndexes()) {
        const AbstractTask& task = *tasks[std::size_t(index)];
        const TaskState state = task.state();
        canStop = canStop || state == TaskState::Pending || state == TaskState::Processing;
        canResume = canResume || state == TaskState::Stopped;
        canCancel = canCancel || !task.isFinished();
        hasFolder = hasFolder || task.exportURL().has_value();
    }
    // Removing finished tasks works on the whole list, so this looks at the manager's tasks and
    // not at the selection.
    const bool anyFinished =
        std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->isFinished(); });
    const std::pair<QPushButton*, bool> taskButtons[] = {
        {m_stopTasksButton, canStop},   {m_resumeTasksButton, canResume},           {m_cancelTasksButton, canCancel},
        {m_openTasksButton, hasFolder}, {m_removeFinishedTasksButton, anyFinished},
    };
    for (const auto& [button, enabled] : taskButtons)
        if (button)
            button->setEnabled(enabled);
}

// --- Movies

void BatchWindowController::setMovies(std::vector<MovieRef> movies)
{
    m_movies = std::move(movies);
}

NSIndexSet BatchWindowController::movieSelection() const
{
    return m_moviesTableView ? m_moviesTableView->selectedRowIndexes() : NSIndexSet();
}

namespace {

// Takes the block's hold on the controller, so that it ends with the statement that uses it, on
// the thread running the block.
std::shared_ptr<BatchWindowController> releasedHereAfter(std::shared_ptr<BatchWindowController>& held)
{
    // The move leaves the block's pointer null; the returned temporary holds the controller
    // through the call made on it and lets go at the end of that statement.
    return std::move(held);
}

} // namespace

void BatchWindowController::loadMovies(const std::vector<NSURL>& urls, std::optional<NSInteger> row)
{
    if (m_openFilesProgress)
        m_openFilesProgress->startAnimation();
    // Counted up here and down in deliverLoadedMovies with the last hand-off, so it returns to its
    // earlier value once the loading has ended.
    ++m_loadingsInProgress;
    // The loading keeps the controller until its movies are in the list.
    auto self = shared_from_this();
    auto loading = std::make_shared<Loading>();
    loading->row = row;
    loading->closings = m_closings;
    GCDBlock::async(GCDQueue::UserInteractive(), [self, loading, urls]() mutable {
        std::vector<MovieRef> found;
        auto lastHandOff = std::chrono::steady_clock::now();
        // Walks the URLs given and what lies in the folders among them, leaving out hidden files;
        // what is not a movie by its type is skipped before the folder test.
        enumerateForURLs(FM, urls, NSDirectoryEnumerationSkipsHiddenFiles, [&](const NSURL& url) {
            if (!conformsToUTIID(url, kUTTypeMovie))
                return;
            // A folder named like a movie is walked, never opened as one.
            if (contentExistsAtURL(FM, url).isDir)
                return;
            MovieRef movie = Movie::movieWithFileURL(url);
            // The asset is read here, off the main thread; the player (a decoder and its
            // threads) is made when the movie is first shown, so that hundreds of movies do not
            // hold hundreds of players.
            movie->duration();
            found.push_back(std::move(movie));
            // Checked only after a movie is found, so a slow file delays the hand-off and a quick
            // folder sends several movies at once. What is left over goes with the last block
            // below.
            if (std::chrono::steady_clock::now() - lastHandOff >= loadingHandOffInterval) {
                GCDBlock::async(GCDQueue::Main(), [self, loading, movies = std::move(found)]() mutable {
                    releasedHereAfter(self)->deliverLoadedMovies(*loading, std::move(movies), false);
                });
                // A moved-from vector is valid but its content is unspecified, so it is cleared
                // before it takes movies again.
                found.clear();
                lastHandOff = std::chrono::steady_clock::now();
            }
        });
        // This block's hold on the controller moves to the main queue with the last hand-off:
        // a controller and its widgets must be let go on the main thread. Each hand-off lets go
        // of it while it runs there, for the block itself may be freed afterwards on this
        // thread, which still holds the handle that dispatching returned.
        GCDBlock::async(GCDQueue::Main(), [self = std::move(self), loading, movies = std::move(found)]() mutable {
            releasedHereAfter(self)->deliverLoadedMovies(*loading, std::move(movies), true);
        });
    });
}

void BatchWindowController::deliverLoadedMovies(Loading& loading, std::vector<MovieRef> movies, bool last)
{
    // The window was closed since this loading began: its movies are dropped, but the steps below
    // still run so that the last hand-off ends the loading.
    if (loading.closings != m_closings)
        movies.clear();
    if (!movies.empty()) {
        // The list may have changed meanwhile (removed movies, a closed window): the movies go
        // where the row still stands, or at the end.
        const auto count = NSInteger(m_movies.size());
        // Example for a drop at row 3: a first hand-off of 5 movies goes in at 3, and the next at
        // 3 + 5 = 8. If the list has shrunk to 6 by then, clamping puts them at 6, its end.
        NSInteger at = count;
        if (loading.row)
            at = std::clamp(*loading.row + loading.delivered, NSInteger(0), count);
        loading.delivered += NSInteger(movies.size());
        m_movies.insert(m_movies.begin() + at, std::make_move_iterator(movies.begin()),
                        std::make_move_iterator(movies.end()));
    }
    // Reached once per loading, also when no movie was found, so that the count and the
    // indicator's start are matched.
    if (last) {
        --m_loadingsInProgress;
        if (m_openFilesProgress)
            m_openFilesProgress->stopAnimation();
    }
    // Moving the elements out leaves the vector's size as it was, so empty() still tells whether
    // movies were delivered.
    if (m_moviesTableView && (!movies.empty() || last))
        m_moviesTableView->reloadData();
}

TimeSplitter BatchWindowController::settingsSplitterForMovie(const Movie& movie) const
{
    // Row 0 splits by an interval, otherwise by a number of frames; a missing field counts as 0.
    // The movie's own time range goes in as well, so the same settings can plan different frames
    // for different movies.
    TimeSplitter splitter;
    if (m_grabsRadioButton && m_grabsRadioButton->selectedRow() == 0)
        splitter.setGrabsInterval(m_everyField ? m_everyField->doubleValue() : 0);
    else
        splitter.setGrabsNumber(m_framesField ? m_framesField->integerValue() : 0);
    splitter.setGrabFirstFrame(false);
    splitter.setGrabLastFrame(false);
    splitter.setTimeRange(movie.timeRange());
    return splitter;
}

void BatchWindowController::updateSelectionLabels()
{
    const NSIndexSet selection = movieSelection();
    if (m_selectedMoviesLabel)
        m_selectedMoviesLabel->setStringValue(
            local(MB, "BatchWC.MoviesSelectionLabelFormat", NSInteger(selection.count())));
    // Sum over the selected movies: three movies with 12 planned frames each show 36. The test
    // subtracts instead of adding so that it cannot overflow itself: with the total 5 below the
    // limit, a count of 10 is greater than the 5 left and the sum stops at the limit.
    NSInteger total = 0;
    for (const NSInteger index : selection) {
        if (index >= NSInteger(m_movies.size()))
            break;
        const NSInteger count = settingsSplitterForMovie(*m_movies[std::size_t(index)]).timesCount();
        // A tiny interval plans a count near the integer limit: the sum stays at the limit.
        total = count > std::numeric_limits<NSInteger>::max() - total ? std::numeric_limits<NSInteger>::max()
                                                                      : total + count;
    }
    if (m_generatedFramesLabel)
        m_generatedFramesLabel->setStringValue(local(MB, "BatchWC.GeneratedFramesLabelFormat", total));
}

void BatchWindowController::updateMovieInfo()
{
    const NSIndexSet selection = movieSelection();
    std::string text;
    // Stays null unless exactly one row is selected and that row is in the list. A null movie is
    // passed to the preview all the same, so that the view and slider are told of the change.
    MovieRef movie;
    if (selection.count() == 0) {
        text = local(MB, "BatchWC.noSelectionInfo");
    } else if (selection.count() == 1) {
        // Set before it is known whether the movie plays: the field is hidden below when it does,
        // so the text is seen only when it does not.
        text = local(MB, "BatchWC.movieNotPlayableInfo");
        if (selection.firstIndex() < NSInteger(m_movies.size()))
            movie = m_movies[std::size_t(selection.firstIndex())];
    } else {
        text = local(MB, "BatchWC.multipleSelectionInfo");
    }
    showPreviewMovie(movie);
    if (m_movieInfoField) {
        m_movieInfoField->setString(text);
        m_movieInfoField->setHidden(movie && movie->playable());
    }
}

void BatchWindowController::removeSelectedMovies(NSObject*)
{
    removeAtIndexes(m_movies, movieSelection());
    if (m_moviesTableView)
        m_moviesTableView->reloadData();
}

void BatchWindowController::openMovieFiles(NSObject*)
{
    auto panel = std::make_shared<NSOpenPanel>();
    // Folders can be chosen as well as files, and loadMovies searches them; no row is passed, so
    // the movies go to the end of the list.
    panel->canChooseFiles = true;
    panel->canChooseDirectories = true;
    panel->allowsMultipleSelection = true;
    panel->allowedFileTypes = AVVideoFilesExtension();
    beginPanelSheet(panel,
                    [](BatchWindowController& self, const NSOpenPanel& chosen) { self.loadMovies(chosen.URLs()); });
}

void BatchWindowController::beginPanelSheet(const std::shared_ptr<NSOpenPanel>& panel,
                                            std::function<void(BatchWindowController&, const NSOpenPanel&)> onOK)
{
    NSWindow* window = this->window();
    if (!window)
        fatalError("The batch window controller has no window to show the open panel on");
    // Held weakly, so an open sheet does not keep the controller alive. The panel is held by the
    // block, which reads the chosen URLs from it after the caller has let go.
    std::weak_ptr<BatchWindowController> weakSelf = weak_from_this();
    panel->beginSheetModalForWindow(window, [weakSelf, panel, onOK = std::move(onOK)](NSModalResponse response) {
        const auto self = weakSelf.lock();
        if (self && response == NSModalResponseOK)
            onOK(*self, *panel);
    });
}

void BatchWindowController::changeSettings(NSObject*)
{
    // The settings live in the controls and nothing is stored here; the planned number of frames
    // is what depends on them on screen.
    updateSelectionLabels();
}

// --- Export folder

void BatchWindowController::setExportFolderURL(std::optional<NSURL> url)
{
    // The folder, the path shown for it and the buttons that depend on it change together here;
    // assigning m_exportFolderURL directly would leave the other two behind.
    m_exportFolderURL = std::move(url);
    if (m_exportFolderField) {
        std::optional<std::string> path;
        if (m_exportFolderURL)
            path = abbreviatedPath(*m_exportFolderURL);
        m_exportFolderField->setStringValue(path.value_or(""));
    }
    validateButtons();
}

void BatchWindowController::chooseExportFolder(NSObject*)
{
    auto panel = std::make_shared<NSOpenPanel>();
    panel->canChooseFiles = false;
    panel->canChooseDirectories = true;
    panel->canCreateDirectories = true;
    panel->prompt = local(MB, "BatchWC.ChooseExportFolder.PromptTitle");
    beginPanelSheet(panel, [](BatchWindowController& self, const NSOpenPanel& chosen) {
        // An empty answer leaves the folder chosen before as it was.
        if (!chosen.URLs().empty())
            self.setExportFolderURL(chosen.URLs().front());
    });
}

void BatchWindowController::clearExportFolder(NSObject*)
{
    setExportFolderURL(std::nullopt);
}

// The set of previewed movies reports an insertion only the first time, so a movie selected again
// is not sent back to its middle. A 60-second movie first opens at 30 seconds. The seek asks for
// the player, which loadMovies leaves unmade.
void BatchWindowController::showPreviewMovie(const MovieRef& movie)
{
    // The first time a movie is shown it opens at its middle frame.
    if (movie && m_previewedMovies.insert(movie).second)
        movie->player()->seekToInaccurateTime(middle(movie->duration()));
    if (m_movieView)
        m_movieView->setMovie(movie);
    if (m_movieSlider)
        m_movieSlider->setMovie(movie);
}
