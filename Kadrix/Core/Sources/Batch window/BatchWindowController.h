#pragma once

#include "OrbelFoundation/Core/Sources/Text/ImageFormat.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskDelegate.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSURL.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class GrabsTask;
class LayeredTextField;
class MovieSlider;
class MovieView;
class NSMatrix;
class NSOpenPanel;
class NSPopUpButton;
class NSTextField;
struct NSNotification;
class ProgressIndicator;
class QPushButton;

// The batch window: a list of movies, the settings of a frame extraction, and the tasks of the
// shared task manager that extract the frames of the selected movies into one folder.
//
// The window comes from the form "BatchWindow"; the controller is the window's delegate and the
// data source and delegate of both tables. The movies are the controller's; the tasks are the
// manager's, read anew each time they are shown or acted on, so the controller keeps no
// reference to them. The settings live in the controls and are read when they are needed.
//
// Main thread only, but for the loading of movies, whose walk of folders and opening of files
// run on the user-interactive queue. Always held by a shared pointer: the tasks hold their
// delegate weakly.
class BatchWindowController : public NSWindowController,
                              public NSWindowDelegate,
                              public NSTableViewDataSource,
                              public NSTableViewDelegate,
                              public TaskDelegate,
                              public std::enable_shared_from_this<BatchWindowController> {
public:
    // --- The shared window (what the application's menu shows)
    // Made on first use, once, also when first asked from two threads; never destroyed.
    static const std::shared_ptr<BatchWindowController>& sharedController();
    // Whether the shared controller exists, without making it: false until the first
    // controller is made with the form, true from then on.
    static bool sharedControllerIsLoaded();
    static void setSharedControllerIsLoaded(bool loaded);

    // A controller whose window is loaded from the form "BatchWindow" on first use.
    BatchWindowController();
    // A controller of that window (none: no window); no outlet is connected.
    explicit BatchWindowController(NSWindow* window);
    ~BatchWindowController() override;
    BatchWindowController(const BatchWindowController&) = delete;
    BatchWindowController& operator=(const BatchWindowController&) = delete;

    std::string className() const override { return "BatchWindowController"; }
    const std::string& windowNibName() const { return m_windowNibName; }

    void loadWindow() override;
    void windowDidLoad() override;

    // --- Movies
    const std::vector<MovieRef>& movies() const { return m_movies; }
    void setMovies(std::vector<MovieRef> movies);
    // The selected rows of the movies table.
    NSIndexSet movieSelection() const;
    // Loads the movies among the locations and inside the folders among them (at every depth,
    // hidden items left out, linked folders not followed) on the user-interactive queue, and
    // puts them into the list before `row` (none or past the end: at the end) in the order
    // found. They arrive in steps, so a large folder fills the table progressively.
    void loadMovies(const std::vector<NSURL>& urls, std::optional<NSInteger> row = std::nullopt);
    // Loadings that have not put all their movies into the list yet.
    int loadingsInProgress() const { return m_loadingsInProgress; }

    // The splitter of a movie with the settings of the controls as they are now: what the
    // frames label counts and what a task made now would grab.
    TimeSplitter settingsSplitterForMovie(const Movie& movie) const;
    // The most frames one movie may give; a launch that would plan more is refused.
    static constexpr NSInteger maximumFramesPerMovie = 100000;

    void updateMovieInfo();
    void updateSelectionLabels();

    // --- Export folder: every assignment shows it, abbreviated, in its field.
    const std::optional<NSURL>& exportFolderURL() const { return m_exportFolderURL; }
    void setExportFolderURL(std::optional<NSURL> url);

    // --- Actions (the sender is ignored)
    void changeSettings(NSObject* sender);
    void chooseExportFolder(NSObject* sender);
    void clearExportFolder(NSObject* sender);
    void openMovieFiles(NSObject* sender);
    void removeSelectedMovies(NSObject* sender);
    void launchGrabTasks(NSObject* sender);
    void openSelectedTasks(NSObject* sender);
    void stopSelectedTasks(NSObject* sender);
    void resumeSelectedTasks(NSObject* sender);
    void cancelSelectedTasks(NSObject* sender);
    void removeFinishedTasks(NSObject* sender);

    // --- Tasks
    // The tasks of the shared manager that are processing now (what closing the window, or
    // quitting, asks about).
    static NSInteger processingTasksCount();
    void taskDidChangeState(AbstractTask& task) override;
    void taskDidUpdateProgress(AbstractTask& task) override;
    void tasksManagerDidAddTasks(const NSNotification& notification);
    void tasksManagerDidRemoveTasks(const NSNotification& notification);

    // --- Window
    bool windowShouldClose(NSWindow* window) override;
    void windowWillClose(NSWindow* window) override;

    // --- Tables
    NSInteger numberOfRowsInTableView(NSTableView* tableView) override;
    NSObjectValue tableViewObjectValue(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    void tableViewWillDisplayCell(NSTableView* tableView, NSTextFieldCell& cell, NSTableColumn* column,
                                  NSInteger row) override;
    // A task's row tells, under the pointer, what its error log holds: the window shows no alert,
    // and without a log file this is where the user learns what became of the frames.
    std::string tableViewToolTip(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    NSDragOperation tableViewValidateDrop(NSTableView* tableView, const NSDraggingInfo& info, NSInteger row,
                                          NSTableViewDropOperation operation) override;
    bool tableViewAcceptDrop(NSTableView* tableView, const NSDraggingInfo& info, NSInteger row,
                             NSTableViewDropOperation operation) override;
    void tableViewSortDescriptorsDidChange(NSTableView* tableView,
                                           const std::vector<NSSortDescriptor>& oldDescriptors) override;
    void tableViewSelectionDidChange(NSTableView* tableView) override;

    // --- Outlets (connected by the form)
    MovieView* movieView() const;
    MovieSlider* movieSlider() const;
    LayeredTextField* movieInfoField() const;
    ProgressIndicator* openFilesProgress() const;
    NSTableView* moviesTableView() const;
    NSTableView* tasksTableView() const;
    NSMatrix* grabsRadioButton() const;
    NSTextField* everyField() const;
    NSTextField* framesField() const;
    NSTextField* maxSizeField() const;
    NSTextField* exportFolderField() const;
    NSPopUpButton* formatPopUp() const;
    NSPopUpButton* outputErrorPopUp() const;
    NSPopUpButton* logFileErrorPopUp() const;
    NSTextField* selectedMoviesLabel() const;
    NSTextField* generatedFramesLabel() const;

    // --- The buttons, each enabled only when it can act on what is selected and chosen now
    // (the form's; the controller enables them). Extract Frames says in its tool tip what it
    // still needs.
    QPushButton* launchButton() const;
    QPushButton* removeMoviesButton() const;
    QPushButton* clearExportFolderButton() const;
    QPushButton* stopTasksButton() const;
    QPushButton* resumeTasksButton() const;
    QPushButton* cancelTasksButton() const;
    QPushButton* openTasksButton() const;
    QPushButton* removeFinishedTasksButton() const;
    void validateButtons();

protected:
    // The task that extracts the frames of one movie, before its settings are given: a grab
    // task. A subclass may make its own kind (tests hold the work of theirs).
    virtual std::shared_ptr<GrabsTask> makeGrabsTask(const MovieRef& movie);

private:
    struct Loading;
    void registerActions();
    // Runs the panel as a sheet on the window; `onOK` runs when the user confirms, while the
    // controller still exists.
    void beginPanelSheet(const std::shared_ptr<NSOpenPanel>& panel,
                         std::function<void(BatchWindowController&, const NSOpenPanel&)> onOK);
    void deliverLoadedMovies(Loading& loading, std::vector<MovieRef> movies, bool last);
    // The preview and its slider show the movie (none empties them).
    void showPreviewMovie(const MovieRef& movie);
    ImageFormat selectedImageFormat() const;
    // The selected rows of the tasks table that name a task of the manager.
    NSIndexSet selectedTaskIndexes() const;
    void endOfBatchAlert();
    // The tasks table shows the manager's tasks anew, and the task buttons follow.
    void reloadTasksTable();

    std::string m_windowNibName;
    std::vector<MovieRef> m_movies;
    std::optional<NSURL> m_exportFolderURL;
    int m_loadingsInProgress = 0;
    // The movies the preview has shown (each opens at its middle frame the first time).
    std::set<std::weak_ptr<Movie>, std::owner_less<>> m_previewedMovies;
    // Counts the closings of the window: a loading started before the last one brings its
    // movies to a batch that has ended, and they are dropped.
    int m_closings = 0;
    // Closing cancelled the batch: its end is no completion to announce.
    bool m_batchEndedByClosing = false;
    bool m_observing = false;

    QPointer<MovieView> m_movieView;
    QPointer<MovieSlider> m_movieSlider;
    QPointer<LayeredTextField> m_movieInfoField;
    QPointer<ProgressIndicator> m_openFilesProgress;
    QPointer<NSTableView> m_moviesTableView;
    QPointer<NSTableView> m_tasksTableView;
    QPointer<NSMatrix> m_grabsRadioButton;
    QPointer<NSTextField> m_everyField;
    QPointer<NSTextField> m_framesField;
    QPointer<NSTextField> m_maxSizeField;
    QPointer<NSTextField> m_exportFolderField;
    QPointer<NSPopUpButton> m_formatPopUp;
    QPointer<NSPopUpButton> m_outputErrorPopUp;
    QPointer<NSPopUpButton> m_logFileErrorPopUp;
    QPointer<NSTextField> m_selectedMoviesLabel;
    QPointer<NSTextField> m_generatedFramesLabel;
    QPointer<QPushButton> m_launchButton;
    QPointer<QPushButton> m_removeMoviesButton;
    QPointer<QPushButton> m_clearExportFolderButton;
    QPointer<QPushButton> m_stopTasksButton;
    QPointer<QPushButton> m_resumeTasksButton;
    QPointer<QPushButton> m_cancelTasksButton;
    QPointer<QPushButton> m_openTasksButton;
    QPointer<QPushButton> m_removeFinishedTasksButton;
};
