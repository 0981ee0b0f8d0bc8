/*
 * Runs one movie document window: it takes single or automatic grabs of the movie, shows them in a
 * strip, and exports, copies, shares or restores them. Opening a file makes the movie first, then
 * the manager, exporter and thumbnailer built on it; the window is filled in next, and observers
 * and delegates are attached last. Grabs travel from a thumbnailer callback into the manager,
 * whose notifications update the count, the saved state and the buttons. One state value, set
 * through setState, decides which controls show and blocks a second job while one runs. Callbacks
 * that can outlive the document test a weak life token before they touch it.
 */
#include "Kadrix/Core/Sources/Document/Document.h"

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Document/NSBundle+Application.h"
#include "Kadrix/Core/Sources/Document/NSImage+Application.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSImage+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSMenu+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSResponder+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieWindow.h"
#include "OrbelGraphics/Drawing/CATransaction+Animation.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSEventMask.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSSharingService.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/QuartzCore/CALayer.h"

#include "ui_Document.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QMenu>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <filesystem>

namespace {

// The flash stands at full white for 0.4 seconds, then fades over 0.6, so it is gone about one
// second after the grab.
constexpr double flashHoldSeconds = 0.4;
constexpr double flashFadeSeconds = 0.6;
constexpr float flashSoundVolume = 0.15f;

// The grab sound of the application bundle (a file, or a resource embedded in the program); a
// build without it is broken.
std::shared_ptr<NSSound> makeFlashSound()
{
    // Stays null if the resource is not found, if the file does not open or if its bytes do not
    // decode; the one test at the end covers the three cases.
    std::shared_ptr<NSSound> sound;
    if (const auto url = MB->URLForResource("GrabSound", "m4a")) {
        // QFile opens a disk path and an embedded resource path alike, so the kind of URL only
        // decides which of the two strings is passed.
        QFile file(QString::fromStdString(url->isFileURL() ? url->path() : url->resourcePath()));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            sound = NSSound::soundWithData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        }
    }
    if (!sound)
        fatalError("The sound \"GrabSound.m4a\" is missing or cannot be decoded");
    sound->setVolume(flashSoundVolume);
    return sound;
}

// The progress texts: "<state> : <n> %", n the whole percentage, truncated.
std::string progressText(DocumentState state, double fraction)
{
    // Truncating keeps the text from showing 100 % early: a fraction of 0.999 gives 99, and 100
    // appears only at 1.0. Fractions outside 0 to 1 are clamped first, so 1.2 also shows 100.
    const auto percent = static_cast<long long>(std::trunc(std::clamp(fraction, 0.0, 1.0) * 100.0));
    return localizedName(state) + " : " + std::to_string(percent) + " %";
}

// One entry of the sharing menu: what it does when chosen.
class SharePerformer : public NSResponder {
public:
    explicit SharePerformer(std::function<void()> work)
    {
        // The sender is ignored: whatever the work needs must already be captured in it.
        registerAction("share:", [work = std::move(work)](NSObject*) { work(); });
    }
};

// The number comes from a menu tag or a stored setting, so it may match no format. The result is
// then empty and the caller chooses: an export beeps, a drag falls back to PNG.
std::optional<ImageFormat> imageFormatFromRawValue(NSInteger raw)
{
    return enumFromRawValue(std::type_identity<ImageFormat>(), raw);
}

// The notice over the player of a movie that cannot be played: why, when opening told.
std::string unplayableNotice(AVAssetUnplayableReason reason)
{
    // The cases have no default, so a compiler can warn when a new reason is added. None leaves
    // the switch and gets the general text.
    switch (reason) {
    case AVAssetUnplayableReason::Missing: return local(MB, "Document.Unplayable.Missing");
    case AVAssetUnplayableReason::Unreadable: return local(MB, "Document.Unplayable.Unreadable");
    case AVAssetUnplayableReason::NotAMovie: return local(MB, "Document.Unplayable.NotAMovie");
    case AVAssetUnplayableReason::Undecodable: return local(MB, "Document.Unplayable.Undecodable");
    case AVAssetUnplayableReason::Damaged: return local(MB, "Document.Unplayable.Damaged");
    case AVAssetUnplayableReason::None: break;
    }
    return local(MB, "Document.Unplayable.Unknown");
}

// What the export-failure alert says happened.
std::string exportFailureText(GrabsExportFailure failure)
{
    // A plain write failure and a failure with no recorded cause share the general text after the
    // switch.
    switch (failure) {
    case GrabsExportFailure::FrameUnreadable:
        return local(MB, "Document.ExportDidFailledAlert.InformativeText.FrameUnreadable");
    case GrabsExportFailure::FolderNotWritable:
        return local(MB, "Document.ExportDidFailledAlert.InformativeText.FolderNotWritable");
    case GrabsExportFailure::DiskFull: return local(MB, "Document.ExportDidFailledAlert.InformativeText.DiskFull");
    case GrabsExportFailure::WriteFailed:
    case GrabsExportFailure::None: break;
    }
    return local(MB, "Document.ExportDidFailledAlert.InformativeText.WriteFailed");
}

} // namespace

Document::Document()
{
    // This shared pointer does not own the document: its deleter does nothing, so dropping the
    // last copy does not delete it. It exists because the strip, the thumbnailer and the exporter
    // take their delegate as a shared handle.
    m_delegateHandle = std::shared_ptr<Document>(this, [](Document*) {});
    registerAction("grabImage:", &Document::grabImage);
    registerAction("selectAll:", &Document::selectAll);
    registerAction("deselectAll:", &Document::deselectAll);
    registerAction("removeSelection:", &Document::removeSelection);
    registerAction("removeAll:", &Document::removeAll);
    registerAction("showAutoPopover:", &Document::showAutoPopover);
    registerAction("generateAutoGrabs:", &Document::generateAutoGrabs);
    registerAction("showExportMenu:", &Document::showExportMenu);
    registerAction("exportAsImage:", &Document::exportAsImage);
    registerAction("exportAllAsImage:", &Document::exportAllAsImage);
    registerAction("exportAllAsGIF:", &Document::exportAllAsGIF);
    registerAction("copySelectedItem:", &Document::copySelectedItem);
    // Edit > Copy and Edit > Delete speak of the grabs while the document's window is key.
    registerAction("copy:", &Document::copySelectedItem);
    registerAction("delete:", &Document::removeSelection);
    registerAction("showShareMenu:", &Document::showShareMenu);
}

Document::~Document()
{
    // close() removes the observers too; doing it here covers a document destroyed without being
    // closed.
    NC->removeObserver(this);
    // Dropped before the members are destroyed, so that weak references taken from the handle
    // expire while the document is still whole.
    m_delegateHandle.reset();
}

CGImageRef Document::grabRedButtonImage()
{
    // Loaded on the first call and then shared by every document, as a function-local static is
    // initialised once.
    static const CGImageRef image = requiredApplicationImage("GrabButton-Red");
    return image;
}

CGImageRef Document::grabBlankButtonImage()
{
    static const CGImageRef image = requiredApplicationImage("GrabButton-Blank");
    return image;
}

GeneratePopoverController& Document::generatePopoverController()
{
    // Made on first use, which may be a mere request to close it. The movie is handed over once,
    // here, so readFromURL must have run before. Its action comes back to this document as
    // generateAutoGrabs.
    if (!m_generatePopoverController) {
        m_generatePopoverController = std::make_unique<GeneratePopoverController>();
        m_generatePopoverController->setTarget(this);
        m_generatePopoverController->setAction("generateAutoGrabs:");
        m_generatePopoverController->setMovie(m_movie);
    }
    return *m_generatePopoverController;
}

// --- Lifecycle

bool Document::readFromURL(const NSURL& url, const std::string&, NSError*)
{
    // The movie comes first because the manager, the exporter and the thumbnailer are each built
    // with it. A movie that cannot be played still opens: the result is true, and the window shows
    // the reason once it has loaded.
    m_movie = Movie::movieWithFileURL(url);
    m_grabsManager = std::make_shared<GrabsManager>(m_movie);
    m_grabsExporter = std::make_unique<GrabsExporter>(m_movie);
    // The screen scale is passed as a function rather than a number, so it can be read when a
    // thumbnail needs it instead of being fixed at opening.
    m_grabsThumbnailer = std::make_unique<GrabsThumbnailer>(m_movie, [] { return NSScreens::scale(); });
    return true;
}

void Document::loadWindowNib(NSWindowController& controller)
{
    // The window is built in code and the form only fills its content view. Outlets, targets and
    // resizing rules are set below before NSNib::awaken runs at the end, so the views wake up
    // already connected.
    auto* window = new MovieWindow(CGRectMake(0, 0, 800, 600),
                                   NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable
                                       | NSWindowStyleMaskResizable);
    window->setTitle(displayName());
    window->setContentMinSize(CGSizeMake(640, 420));
    Ui::Document form;
    form.setupUi(window->contentView());

    m_mainWindow = window;
    m_movieViewController = std::make_unique<MovieViewController>();
    MovieViewController& player = *m_movieViewController;
    player.setMovieView(form.movieView);
    player.setTimeField(form.timeField);
    player.setMovieSlider(form.movieSlider);
    player.setMovieSlideBar(form.movieSlideBar);
    // A row joins a button with the player's setter for it and the action it sends, so one loop
    // can hand the button over and wire it. These buttons target the player, not the document.
    const struct {
        NSButton* button;
        void (MovieViewController::*outlet)(NSButton*);
        const char* action;
    } transport[] = {
        {form.playPauseButton, &MovieViewController::setPlayPauseButton, "playPause:"},
        {form.previousFrameButton, &MovieViewController::setPreviousFrameButton, "seekToPreviousFrame:"},
        {form.nextFrameButton, &MovieViewController::setNextFrameButton, "seekToNextFrame:"},
        {form.beginClipButton, &MovieViewController::setBeginClipButton, "setClipStart:"},
        {form.endClipButton, &MovieViewController::setEndClipButton, "setClipEnd:"},
        {form.volumeButton, &MovieViewController::setVolumeButton, "showVolumePopover:"},
        {form.rateButton, &MovieViewController::setRateButton, "showRatePopover:"},
        {form.settingsButton, &MovieViewController::setSettingsButton, "showEditionPopover:"},
    };
    for (const auto& row : transport) {
        (player.*row.outlet)(row.button);
        row.button->setTitle("");
        row.button->setBordered(false);
        row.button->setImagePosition(NSCellImagePosition::ImageOnly);
        row.button->setTarget(static_cast<NSResponder*>(&player));
        row.button->setAction(row.action);
        // A flexible right and top margin keeps the button at the bottom left when the window
        // grows. This is the default for the row; two buttons get another mask just below.
        row.button->setAutoresizingMask(NSViewMaxXMargin | NSViewMaxYMargin);
    }
    // Rate and volume sit on the right, so their left margin is the flexible one. This must follow
    // the loop above, which gave them the left-hand mask.
    for (NSButton* button : {form.rateButton, form.volumeButton})
        button->setAutoresizingMask(NSViewMinXMargin | NSViewMaxYMargin);
    form.timeField->setAutoresizingMask(NSViewMinXMargin | NSViewMaxYMargin);
    form.movieSlider->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
    form.movieSlideBar->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
    m_grabButton = form.grabButton;
    m_exportButton = form.exportButton;
    m_shareButton = form.shareButton;
    m_autoGrabsButton = form.autoGrabsButton;
    m_grabsField = form.grabsField;
    m_unplayableLabel = form.unplayableLabel;
    m_progressLabel = form.progressLabel;
    m_progressIndicator = form.progressIndicator;

    // The strip is the scroll view's document; its awakeFromNib puts its own clip view in. It
    // leaves room for the horizontal scroller, which shows once the cells outgrow the window.
    // (The form's frames are Qt's geometry until the loader takes them.)
    const CGFloat scrollerHeight = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto* strip = new GrabsView(CGRectMake(0, 0, 1, form.grabsScrollView->geometry().height() - scrollerHeight));
    form.grabsScrollView->setDocumentView(strip);
    form.grabsScrollView->setHasHorizontalScroller(true);
    m_grabsView = strip;

    // A general text to start with; windowControllerDidLoadNib replaces it with the actual reason
    // if the movie cannot be played.
    form.unplayableLabel->setStringValue(local(MB, "Document.Unplayable.Unknown"));
    form.unplayableLabel->setEditable(false);
    form.unplayableLabel->setSelectable(false);
    form.unplayableLabel->setBezeled(false);
    form.unplayableLabel->setDrawsBackground(false);
    form.unplayableLabel->setAlignment(NSTextAlignment::Center);
    form.unplayableLabel->setTextColor(NSColor::whiteColor());
    form.unplayableLabel->setHidden(true);
    // The time field shows the player's time: taking the keyboard focus, it would keep the
    // player's keys (Space typed a space) from the window.
    for (NSTextField* label : {form.grabsField, form.progressLabel, form.timeField}) {
        label->setEditable(false);
        label->setSelectable(false);
        label->setBezeled(false);
        label->setDrawsBackground(false);
    }
    form.grabsField->setStringValue(grabsCountText(0));
    form.progressLabel->setHidden(true);
    // The bar only shows that work is going on; the percentage is in the label beside it. As it
    // hides itself when stopped, setState just starts and stops it and does not set its
    // visibility.
    form.progressIndicator->setIndeterminate(true);
    form.progressIndicator->setDisplayedWhenStopped(false);

    const struct {
        NSButton* button;
        const char* title;
        const char* action;
    } buttons[] = {
        {form.grabButton, "", "grabImage:"},
        {form.autoGrabsButton, "Auto Grabs\u2026", "showAutoPopover:"},
        {form.exportButton, "Export", "showExportMenu:"},
        {form.shareButton, "Share", "showShareMenu:"},
    };
    // These actions target the document, which registered their names in its constructor; a name
    // in the table must match one registered there.
    for (const auto& row : buttons) {
        row.button->setTitle(row.title);
        row.button->setTarget(this);
        row.button->setAction(row.action);
    }
    form.grabButton->setBordered(false);
    form.grabButton->setImagePosition(NSCellImagePosition::ImageOnly);
    form.grabButton->setImage(grabRedButtonImage());
    form.grabButton->setToolTip("Grab the frame shown");
    // Nothing is selected in a new window, and these two buttons show only in the Selecting state.
    form.exportButton->setHidden(true);
    form.shareButton->setHidden(true);

    // The picture takes what the window gains; everything else keeps to the bottom edge.
    form.movieView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    // With four flexible margins the label keeps its size and its relative place over the picture
    // as the window changes.
    form.unplayableLabel->setAutoresizingMask(NSViewMinXMargin | NSViewMaxXMargin | NSViewMinYMargin
                                              | NSViewMaxYMargin);
    form.grabsScrollView->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
    form.autoGrabsButton->setAutoresizingMask(NSViewMaxXMargin | NSViewMaxYMargin);
    form.grabsField->setAutoresizingMask(NSViewMaxXMargin | NSViewMaxYMargin);
    // Flexible on both sides, so the grab button, and the progress views that take its place
    // during work, stay in the middle of the bottom area.
    for (NSView* view : std::initializer_list<NSView*>{form.grabButton, form.progressIndicator, form.progressLabel})
        view->setAutoresizingMask(NSViewMinXMargin | NSViewMaxXMargin | NSViewMaxYMargin);
    form.exportButton->setAutoresizingMask(NSViewMinXMargin | NSViewMaxYMargin);
    form.shareButton->setAutoresizingMask(NSViewMinXMargin | NSViewMaxYMargin);

    m_exportMenu = std::make_shared<NSMenu>("Export");
    // The tag carries the raw value of the image format, which exportImages reads back from the
    // chosen item. The GIF entry has 0 because exportAllAsGIF does not look at the tag.
    const struct {
        const char* title;
        const char* action;
        NSInteger tag;
    } exportItems[] = {
        {"Export Selection as PNG\u2026", "exportAsImage:", rawValue(ImageFormat::PNG)},
        {"Export Selection as JPEG\u2026", "exportAsImage:", rawValue(ImageFormat::JPG)},
        {"Export Selection as TIFF\u2026", "exportAsImage:", rawValue(ImageFormat::TIFF)},
        {"Export All as PNG\u2026", "exportAllAsImage:", rawValue(ImageFormat::PNG)},
        {"Export All as JPEG\u2026", "exportAllAsImage:", rawValue(ImageFormat::JPG)},
        {"Export All as TIFF\u2026", "exportAllAsImage:", rawValue(ImageFormat::TIFF)},
        {"Export All as Animated GIF\u2026", "exportAllAsGIF:", 0},
    };
    // The counts tested include separators. After the three selection entries the count is 3 and a
    // separator makes it 4; three more entries bring it to 7, so the second separator lands just
    // before the GIF. Adding or removing an entry means changing these numbers.
    for (const auto& row : exportItems) {
        // Groups: the selection, everything, the GIF.
        if (m_exportMenu->numberOfItems() == 3 || m_exportMenu->numberOfItems() == 7)
            m_exportMenu->addItem(NSMenuItem::separatorItem());
        NSMenuItem* item = m_exportMenu->addItemWithTitle(row.title, row.action, "");
        item->setTag(row.tag);
        item->setTarget(this);
    }

    m_stripMenu = std::make_shared<NSMenu>("Grabs");
    for (const auto& [title, action] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Copy", "copySelectedItem:"},
                                                                    {"Select All", "selectAll:"},
                                                                    {"Deselect All", "deselectAll:"},
                                                                    {"Remove", "removeSelection:"},
                                                                    {"Remove All", "removeAll:"}}) {
        m_stripMenu->addItemWithTitle(title, action, "")->setTarget(this);
    }
    // The strip gets a plain pointer; m_stripMenu holds the menu for as long as the document needs
    // it.
    strip->setMenu(m_stripMenu.get());

    window->setDelegate(this);
    controller.setWindow(window);
    // Kept last: the delegate, the window controller and the outlets are in place when the views
    // and the two owners are awakened.
    NSNib::awaken(window->contentView(), {this, &player});
}

void Document::windowControllerDidLoadNib(NSWindowController* controller)
{
    NSDocument::windowControllerDidLoadNib(controller);
    // The player gets its movie here, after loadWindowNib has given it its views and buttons.
    m_movieViewController->setMovie(m_movie);
    const bool playable = m_movie->playable();
    m_unplayableLabel->setHidden(playable);
    // The general text set with the form stays if the view is not a text field or the movie is
    // playable; in the second case the label is hidden anyway.
    if (auto* notice = dynamic_cast<NSTextField*>(m_unplayableLabel.data()); notice && !playable)
        notice->setStringValue(unplayableNotice(m_movie->unplayableReason()));
    m_grabButton->setHidden(!playable);
    // Without pictures to read, none of these can do anything (the player's own transport is
    // disabled by its controller).
    for (NSButton* button :
         {m_grabButton.data(), m_autoGrabsButton.data(), m_exportButton.data(), m_shareButton.data()})
        button->setEnabled(playable);
    // Puts the player's controller into the window's responder chain, so that actions and keys the
    // views do not handle can reach it.
    insertNextResponder(*m_mainWindow, m_movieViewController.get());
    addObservers();
    m_grabsView->setDelegate(m_delegateHandle);
    m_grabsView->setGrabsManager(m_grabsManager);
    // Export and Share open menus, so they act when the mouse is pressed rather than when it is
    // released.
    m_exportButton->sendActionOn(NSEventMaskLeftMouseDown);
    m_shareButton->sendActionOn(NSEventMaskLeftMouseDown);
    // Posted at the end, so that whoever receives it finds a document with its movie, observers
    // and delegates in place.
    NC->postNotificationName(DocumentDidLoadNotification, this);
}

void Document::addObservers()
{
    // Observing with the manager as the object keeps out notifications posted by other documents'
    // managers. Additions and removals share one handler, which tells them apart by the name.
    NC->addObserver(this, &Document::grabsManagerItemsDidChange, std::string(GrabsManagerItemsDidAddNotification),
                    m_grabsManager.get());
    NC->addObserver(this, &Document::grabsManagerItemsDidChange, std::string(GrabsManagerItemsDidRemoveNotification),
                    m_grabsManager.get());
    NC->addObserver(this, &Document::grabsManagerSelectionDidChange,
                    std::string(GrabsManagerSelectionDidChangeNotification), m_grabsManager.get());
    // The delegates are set before any grab can be generated or exported from the window; without
    // them a job would report neither progress nor its end, and the state would stay on working.
    m_grabsThumbnailer->setDelegate(m_delegateHandle);
    m_grabsExporter->setDelegate(m_delegateHandle);
}

void Document::close()
{
    // Observers go first, so changes made while the base class closes the document no longer reach
    // its controls.
    NC->removeObserver(this);
    NSDocument::close();
    NC->postNotificationName(DocumentDidCloseNotification, this);
}

// --- State

void Document::setState(DocumentState state)
{
    // The state is stored before the controls change. Grabbing and Selecting are the two resting
    // states; the other three mean that a job runs. The views must exist, so this cannot be called
    // before the window is loaded.
    m_state = state;
    switch (state) {
    case DocumentState::Grabbing:
    case DocumentState::Selecting:
        // The red picture means that a click takes a grab; the blank one means that a click clears
        // the selection, as grabImage does.
        m_grabButton->setImage(state == DocumentState::Grabbing ? grabRedButtonImage() : grabBlankButtonImage());
        m_grabButton->setHidden(false);
        m_progressIndicator->stopAnimation(nullptr);
        m_progressLabel->setHidden(true);
        // Export and Share act on selected grabs, so they show in Selecting and are hidden in
        // Grabbing.
        m_exportButton->setHidden(state == DocumentState::Grabbing);
        m_shareButton->setHidden(state == DocumentState::Grabbing);
        break;
    case DocumentState::Exporting:
    case DocumentState::Restoring:
    case DocumentState::Generating:
        m_grabButton->setHidden(true);
        m_progressIndicator->startAnimation(nullptr);
        // A first text for the time before the job reports anything; showProgress replaces it with
        // the state's name and a percentage.
        m_progressLabel->setStringValue(rawValue(state));
        m_progressLabel->setHidden(false);
        m_exportButton->setHidden(true);
        m_shareButton->setHidden(true);
        break;
    }
}

void Document::showProgress(double fraction)
{
    // The text is built from the current state, so setState must come before the first progress
    // call. Half-way through an export this gives the export state's name followed by \" : 50 %\".
    m_progressLabel->setStringValue(progressText(m_state, fraction));
}

void Document::finishFromSelection()
{
    // Selection changes made during a job do not alter the state, so the resting state is worked
    // out afresh from the selection when the job ends.
    setState(m_grabsManager->hasEmptySelection() ? DocumentState::Grabbing : DocumentState::Selecting);
}

std::string Document::grabsCountText(NSInteger count)
{
    return localizedCountText(MB, "Document.TitleFormat", count, "%ld grabs", "%ld grab");
}

void Document::grabsManagerItemsDidChange(const NSNotification& notification)
{
    generatePopoverController().closePopover();
    // The grabs are part of the restorable state, so a change to them makes the stored copy out of
    // date.
    invalidateRestorableState();
    m_grabsField->setStringValue(grabsCountText(NSInteger(m_grabsManager->items().size())));
    // A removal can take selected grabs with it, so the selection is looked at again. An addition
    // skips this step.
    if (notification.name == GrabsManagerItemsDidRemoveNotification)
        grabsManagerSelectionDidChange(notification);
}

void Document::grabsManagerSelectionDidChange(const NSNotification&)
{
    generatePopoverController().closePopover();
    const NSUInteger count = m_grabsManager->selection().count();
    // A running job owns the state: changing it here would bring the grab button back in mid-job.
    // finishFromSelection catches up afterwards.
    if (!isProcessing()) {
        const DocumentState wanted = count != 0 ? DocumentState::Selecting : DocumentState::Grabbing;
        // Skipping an unchanged state avoids resetting the controls when a selection merely grows,
        // say from two grabs to three.
        if (m_state != wanted)
            setState(wanted);
    }
    // With exactly one grab selected the player goes to its frame, pausing first so that playback
    // does not run on from there. With two or more there is no single time to show, and the player
    // is left alone.
    if (const GrabItemRef first = m_grabsManager->firstSelectedItem(); first && count == 1) {
        m_movie->player()->pause();
        m_movie->player()->seekToAccurateTime(first->time());
    }
}

// --- Restoration

void Document::encodeRestorableStateWithCoder(NSCoder& coder)
{
    NSDocument::encodeRestorableStateWithCoder(coder);
    // The list is archived in the manager's order, and an empty one is written too; restoring
    // treats that as nothing to do.
    NSArray items;
    for (const GrabItemRef& item : m_grabsManager->items())
        items.emplace_back(std::shared_ptr<NSObject>(item));
    coder.encodeObject(NSObjectValue(std::move(items)), RestorableGrabs);
}

void Document::restoreStateWithCoder(NSCoder& coder)
{
    NSDocument::restoreStateWithCoder(coder);
    const auto value = coder.decodeObjectForKey(RestorableGrabs);
    // No stored value, or one that is not a list, leaves the document as opened.
    if (!value || !value->array())
        return;
    std::vector<GrabItemRef> items;
    // Restoring is all or nothing: one element that is not a GrabItem abandons the whole list,
    // before the state or the strip has changed.
    for (const NSObjectValue& element : *value->array()) {
        auto item = element.objectOfClass<GrabItem>();
        if (!item)
            return;
        items.push_back(std::move(item));
    }
    // Leaving here keeps the document out of the Restoring state when there is no work to bring it
    // back.
    if (items.empty())
        return;
    // The restored items enter the manager only in grabsThumbnailerDidFinish, once their pictures
    // have been made. The window must be loaded and the delegates set by now, since setState
    // changes controls and the end of the job arrives through the delegate.
    setState(DocumentState::Restoring);
    m_grabsThumbnailer->generateThumbnails(items);
}

// --- Closing

bool Document::windowShouldClose(NSWindow*)
{
    // Closing is refused while a job runs, since its progress and its end are reported to this
    // window. The alert is modal, so the answer is returned after the user has dismissed it.
    if (!isProcessing())
        return true;
    NSAlert alert;
    alert.messageText = local(MB, "Document.CannotBeClosedAlert.MessageText");
    alert.informativeText = local(MB, "Document.CannotBeClosedAlert.InformativeText");
    alert.addButtonWithTitle(local(MB, "Document.CannotBeClosedAlert.FirstButton"));
    alert.runModal();
    return false;
}

void Document::windowWillClose(NSWindow*)
{
    // Stops playback, sound included, when the window goes away.
    m_movie->player()->pause();
}

// --- Grabbing

void Document::grabImage(NSObject*)
{
    generatePopoverController().closePopover();
    // With a selection the click only clears it; a second click is needed to take a grab. This
    // matches the blank button shown in the Selecting state.
    if (!isEmpty(m_grabsManager->selection())) {
        m_grabsManager->deselectAllItems();
        return;
    }
    playFlash();
    if (!m_movie->playable())
        return;
    // The time and the edition are read now, so the grab keeps the frame of the click even if
    // playback moves on while its thumbnail is made.
    const auto item = std::make_shared<GrabItem>(m_movie->player()->currentTime(), m_movie->imageEdition());
    // The thumbnail may arrive after the document has gone. The weak life token shows whether this
    // can still be used, and the weak manager is locked so that it lasts through the addition.
    std::weak_ptr<GrabsManager> manager = m_grabsManager;
    std::weak_ptr<char> alive = m_life;
    m_grabsThumbnailer->generateThumbnail(item, [this, alive, manager, item] {
        const auto target = manager.lock();
        if (alive.expired() || !target)
            return;
        // A time the file cannot be read at (past what a cut file holds) has no picture: a grab
        // of it would be an empty cell that no export can write.
        if (!item->thumbnail()) {
            showNoPictureAlert(1);
            return;
        }
        // A single grab is added straight from its callback, without passing through the
        // Generating state or the progress label.
        target->addItems({item});
    });
}

void Document::playFlash()
{
    if (Defaults[EnableFlashAnimation].boolValue().value_or(true)) {
        NSView* picture = movieView();
        if (!picture || !picture->layer())
            fatalError("The movie picture view has no layer");
        // One layer is made and reused for later flashes; its mask makes it follow the size of the
        // picture.
        if (!m_flashLayer) {
            m_flashLayer = CALayer::layer();
            m_flashLayer->setBackgroundColor(CGColors::white());
            m_flashLayer->setAutoresizingMask(kCALayerWidthSizable | kCALayerHeightSizable);
        }
        // Taken out and added again, so that it lies above whatever sublayers the picture has
        // gained since the last flash.
        m_flashLayer->removeFromSuperlayer();
        picture->layer()->addSublayer(m_flashLayer);
        const CGRect bounds = picture->bounds();
        const auto layer = m_flashLayer;
        // Changes to a layer are animated by default; with that off, the white appears at once at
        // the size of the picture.
        CATransactions::disableAnimation([&] {
            layer->setOpacity(1.0f);
            layer->setFrame(bounds);
        });
        // The delayed block holds the layer and not the document, so it can run after the document
        // has been closed.
        GCDBlock::after(GCDQueue::Main(), flashHoldSeconds, [layer] {
            CATransactions::animateWithDuration(flashFadeSeconds, [&] { layer->setOpacity(0.0f); });
        });
    }
    if (Defaults[EnableFlashSound].boolValue().value_or(true)) {
        // The sound is loaded at the first flash that needs it, so a missing sound file stops the
        // program then and not at launch.
        if (!m_flashSound)
            m_flashSound = makeFlashSound();
        // A sound that is still playing does not start again on play(), so it is stopped first:
        // two quick grabs give two sounds.
        m_flashSound->stop();
        m_flashSound->play();
        ++m_flashSoundPlays;
    }
}

NSView* Document::movieView() const
{
    // Null until loadWindowNib has made the player's controller.
    return m_movieViewController ? m_movieViewController->movieView() : nullptr;
}

void Document::selectAll(NSObject*)
{
    m_grabsManager->selectAllItems();
}

void Document::deselectAll(NSObject*)
{
    m_grabsManager->deselectAllItems();
}

void Document::removeSelection(NSObject*)
{
    m_grabsManager->removeSelectedItems();
}

void Document::removeAll(NSObject*)
{
    m_grabsManager->removeAllItems();
}

void Document::showAutoPopover(NSObject*)
{
    if (!m_movie->playable() || isProcessing()) {
        NSBeep();
        return;
    }
    GeneratePopoverController& popover = generatePopoverController();
    // The same button opens the popover and closes it again.
    if (popover.popoverIsShown())
        popover.closePopover();
    else
        popover.showPopoverAtTopOfView(m_autoGrabsButton);
}

void Document::generateAutoGrabs(NSObject*)
{
    GeneratePopoverController& popover = generatePopoverController();
    popover.closePopover();
    // Read once before the loop, so the whole batch shares one edition of the picture.
    const MovieEdition edition = m_movie->imageEdition();
    std::vector<GrabItemRef> items;
    for (const CMTime& time : popover.generationTimes())
        items.push_back(std::make_shared<GrabItem>(time, edition));
    // Set before the thumbnailer starts, because its start callback writes a progress text that
    // names the current state.
    setState(DocumentState::Generating);
    m_grabsThumbnailer->generateThumbnails(items);
}

void Document::grabsThumbnailerDidStart(GrabsThumbnailer&, const std::vector<GrabItemRef>&)
{
    showProgress(0);
}

void Document::grabsThumbnailerDidUpdateProgress(GrabsThumbnailer&, double progress)
{
    showProgress(progress);
}

void Document::grabsThumbnailerDidFinish(GrabsThumbnailer&, const std::vector<GrabItemRef>& items)
{
    // Both automatic generation and restoration end here. Items whose frame could not be read are
    // left out: of 10 items with 2 lacking a picture, 8 are added and the alert speaks of 2.
    std::vector<GrabItemRef> pictured;
    std::copy_if(items.begin(), items.end(), std::back_inserter(pictured),
                 [](const GrabItemRef& item) { return item->thumbnail() != nullptr; });
    const std::size_t withoutPicture = items.size() - pictured.size();
    // Added while the state is still that of the job; the resting state is chosen afterwards from
    // the resulting selection.
    m_grabsManager->addItems(pictured);
    finishFromSelection();
    if (withoutPicture != 0)
        showNoPictureAlert(withoutPicture);
}

void Document::showNoPictureAlert(std::size_t count)
{
    NSAlert alert;
    // One missing picture has a message of its own without a number, which the single grab also
    // uses; larger counts go into the counted format.
    alert.messageText = count == 1
        ? local(MB, "Document.NoPictureAlert.MessageText")
        : localizedCountText(MB, "Document.NoPictureAlert.MessageTextFormat", NSInteger(count),
                             "%ld grabs have no picture", "%ld grab has no picture");
    alert.informativeText = local(MB, "Document.NoPictureAlert.InformativeText");
    alert.addButtonWithTitle(local(MB, "Document.NoPictureAlert.FirstButton"));
    alert.beginSheetModalForWindow(m_mainWindow, nullptr);
}

// --- Exports

void Document::showExportMenu(NSObject* sender)
{
    // The action can also come from a menu item, which is not a view; the menu then opens at the
    // Export button.
    auto* button = dynamic_cast<NSView*>(sender);
    if (!button)
        button = m_exportButton;
    // The height is needed because the location given is the menu's top left corner. With a button
    // 24 points high and a menu of 200, y is 24 + 200 - 4 = 220, so the menu's lower edge is at
    // 20. Without a Qt menu the height counts as 0.
    const CGFloat menuHeight = m_exportMenu->qMenu() ? m_exportMenu->qMenu()->sizeHint().height() : 0;
    // Above the button, overlapping its top by 4 points, one point to its left.
    const CGPoint corner = topLeft(button->bounds());
    m_exportMenu->popUpMenuAtLocation(CGPointMake(corner.x - 1.0, corner.y + menuHeight - 4.0), button);
}

void Document::exportAsImage(NSObject* sender)
{
    exportImages(sender, false);
}

void Document::exportAllAsImage(NSObject* sender)
{
    exportImages(sender, true);
}

void Document::exportImages(NSObject* sender, bool all)
{
    // The format comes from the sender's tag, so a sender that is not a menu-like item, or has a
    // tag matching no format, ends in a beep.
    const auto* item = dynamic_cast<NSValidatedUserInterfaceItem*>(sender);
    const std::optional<ImageFormat> format = item ? imageFormatFromRawValue(item->tag()) : std::nullopt;
    // A second export would take over the state while the first still runs.
    if (!format || isProcessing()) {
        NSBeep();
        return;
    }
    auto panel = std::make_shared<NSOpenPanel>();
    panel->canChooseFiles = false;
    panel->canChooseDirectories = true;
    panel->canCreateDirectories = true;
    panel->prompt = local(MB, all ? "Document.ExportAllAsImage.PromptTitle" : "Document.ExportAsImage.PromptTitle");
    std::weak_ptr<char> alive = m_life;
    const ImageFormat chosen = *format;
    // The completion holds the panel, which keeps it alive while the sheet is open and lets the
    // chosen folder be read. The format is copied beforehand, as the sender may be gone by then.
    panel->beginSheetModalForWindow(m_mainWindow, [this, alive, panel, all, chosen](NSModalResponse response) {
        if (alive.expired() || response != NSModalResponseOK || panel->URLs().empty())
            return;
        // Tested a second time because another job may have started while the sheet was open.
        if (isProcessing()) {
            NSBeep();
            return;
        }
        // The grabs are read after the folder has been chosen, so the export covers the grabs or
        // the selection as they are at that moment.
        const auto items = all ? m_grabsManager->items() : m_grabsManager->selectedItems();
        m_grabsExporter->setFormat(chosen);
        m_grabsExporter->exportItems(items, panel->URLs().front());
    });
}

void Document::exportAllAsGIF(NSObject*)
{
    if (isProcessing()) {
        NSBeep();
        return;
    }
    auto panel = std::make_unique<GIFExportPanelController>();
    // The panel receives its list of grabs when it opens, and the export below uses the panel's
    // list rather than asking the manager again.
    panel->setGrabItems(m_grabsManager->items());
    panel->setSaveName(m_movie->title() + "-timelapse.gif");
    // The member owns the controller while its sheet is open.
    m_sheetController = std::move(panel);
    std::weak_ptr<char> alive = m_life;
    m_sheetController->beginSheetForWindow(m_mainWindow, [this, alive](NSModalResponse response) {
        if (alive.expired())
            return;
        GIFExportPanelController* panel = m_sheetController.get();
        if (panel && panel->fileURL() && response == NSModalResponseOK) {
            // As with image exports, a job begun while the sheet was open wins and this one is
            // dropped with a beep.
            if (isProcessing())
                NSBeep();
            else
                m_grabsExporter->exportItemsAsGIF(panel->grabItems(), *panel->fileURL());
        }
        // Released on a later turn: the panel is still inside its own completion here.
        GCDBlock::async(GCDQueue::Main(), [this, alive] {
            // The life token is tested again, as the document may have gone between the completion
            // and this turn.
            if (!alive.expired())
                m_sheetController.reset();
        });
    });
}

void Document::copySelectedItem(NSObject*)
{
    // Copy works on exactly one grab; none or several give a beep.
    if (!isSingle(m_grabsManager->selection())) {
        NSBeep();
        return;
    }
    // The callback uses nothing of the document, so it needs no life token.
    m_grabsExporter->imageForItem(m_grabsManager->firstSelectedItem(), [](CGImageRef image) {
        if (!image)
            return;
        const auto png = PNGData(*image);
        if (!png)
            return;
        // The pasteboard is cleared only once the PNG data is ready, so an unreadable frame or a
        // failed encoding leaves its former contents in place.
        NSPasteboard& pasteboard = NSPasteboard::generalPasteboard();
        pasteboard.clearContents();
        pasteboard.setData(*png, NSPasteboardTypePNG);
    });
}

std::shared_ptr<NSMenu> Document::makeShareMenu(CGImageRef image)
{
    auto menu = std::make_shared<NSMenu>("Share");
    // Entries are enabled by hand below, according to whether there is an image; automatic
    // enabling would override that.
    menu->setAutoenablesItems(false);
    // The file name loses its extension, \"Clip.png\" becoming \"Clip\", because the entries below
    // add \".png\" themselves. Without a selected grab the movie's title serves.
    const std::string name = m_grabsManager->firstSelectedItem()
        ? std::filesystem::path(m_grabsExporter->fileNameForItem(*m_grabsManager->firstSelectedItem())).stem().string()
        : m_movie->title();
    std::weak_ptr<char> alive = m_life;
    const auto add = [&](const char* title, std::function<void()> work) {
        auto item = std::make_shared<NSMenuItem>(title, "share:");
        item->setEnabled(image != nullptr);
        // Without an image the entry is disabled and gets no target, so the work does not run and
        // may use the image without testing it.
        if (image) {
            // The item keeps the object that performs it.
            auto performer = std::make_shared<SharePerformer>(std::move(work));
            item->setRepresentedObject(NSObjectValue(std::shared_ptr<NSObject>(performer)));
            item->setTarget(performer.get());
        }
        menu->addItem(item);
    };
    add("Open in Image Viewer", [this, alive, image, name] {
        if (!alive.expired())
            openInImageViewer(image, name);
    });
    add("Save As\u2026", [this, alive, image, name] {
        if (alive.expired())
            return;
        auto panel = std::make_shared<NSSavePanel>();
        panel->nameFieldStringValue = name + ".png";
        panel->allowedFileTypes = {"png"};
        // The completion holds the panel until the user has answered and the file is written. It
        // uses only the panel and the image, so the document is not tested again.
        panel->beginSheetModalForWindow(m_mainWindow, [panel, image](NSModalResponse response) {
            if (response == NSModalResponseOK && !writeAsPNGToFileURL(*image, panel->URL()))
                NSBeep();
        });
    });
    add("Copy", [image] {
        if (const auto png = PNGData(*image)) {
            NSPasteboard& pasteboard = NSPasteboard::generalPasteboard();
            pasteboard.clearContents();
            pasteboard.setData(*png, NSPasteboardTypePNG);
        }
    });
    return menu;
}

void Document::openInImageViewer(CGImageRef image, const std::string& name)
{
    NSError error;
    const auto folder = NSSharingService::makeFolderForSharing(&error);
    // The URL is empty if no folder could be made; the test of the folder comes first in the next
    // condition, so nothing is written to it.
    const NSURL url = folder ? NSURL::fileURLWithPath(*folder + "/" + name + ".png", false) : NSURL();
    if (!folder || !writeAsPNGToFileURL(*image, url)) {
        // Without a folder the reason is the text of the error from making it; otherwise the
        // folder was there and writing the picture failed.
        const std::string reason =
            folder ? local(MB, "Document.ShareDidFailAlert.WriteFailed") : error.localizedDescription;
        showAlert("Document.ShareDidFailAlert", local(MB, "Document.ShareDidFailAlert.InformativeText", reason));
        return;
    }
    std::weak_ptr<char> alive = m_life;
    // The answer may come after the document has closed, and the alert needs its window, hence the
    // life token.
    NSWorkspace::sharedWorkspace().openURL(url, [this, alive](bool opened) {
        if (!opened && !alive.expired())
            showAlert("Document.NoImageViewerAlert", local(MB, "Document.NoImageViewerAlert.InformativeText"));
    });
}

void Document::showAlert(const std::string& key, const std::string& informativeText)
{
    NSAlert alert;
    // The strings table must hold the key with both endings, .MessageText and .FirstButton. The
    // informative text comes ready from the caller because it may contain a reason.
    alert.messageText = local(MB, key + ".MessageText");
    alert.informativeText = informativeText;
    alert.addButtonWithTitle(local(MB, key + ".FirstButton"));
    alert.beginSheetModalForWindow(m_mainWindow, nullptr);
}

void Document::showShareMenu(NSObject*)
{
    // The menu is kept in a member so that it outlives this call. The block uses the document
    // directly, so a later callback must test the life token before running it.
    const auto show = [this](CGImageRef image) {
        m_shareMenu = makeShareMenu(image);
        showAtTopOfView(*m_shareMenu, m_shareButton);
    };
    // Without exactly one selected grab the menu still opens, with its entries disabled, and no
    // frame is read.
    if (!isSingle(m_grabsManager->selection())) {
        show(nullptr);
        return;
    }
    std::weak_ptr<char> alive = m_life;
    m_grabsExporter->imageForItem(m_grabsManager->firstSelectedItem(), [alive, show](CGImageRef image) {
        if (alive.expired())
            return;
        // One grab is selected but its frame could not be read: a beep, and no menu.
        if (!image) {
            NSBeep();
            return;
        }
        show(image);
    });
}

bool Document::validateMenuItem(NSMenuItem& item)
{
    // The flags guard against a movie or manager that is not there yet. A missing manager counts
    // as an empty selection and sets the other manager flags to false, so the grab actions are
    // disabled.
    const bool P = m_movie && m_movie->playable();
    const bool H = m_grabsManager && !m_grabsManager->items().empty();
    const bool F = m_grabsManager && m_grabsManager->hasFullSelection();
    const bool E = !m_grabsManager || m_grabsManager->hasEmptySelection();
    const bool S = m_grabsManager && m_grabsManager->hasSingleSelection();
    // The standard Edit actions are renamed to the grab actions they run, so both share the rules
    // below.
    std::string action = item.action();
    if (action == "copy:")
        action = "copySelectedItem:";
    else if (action == "delete:")
        action = "removeSelection:";
    // Select All is off when the strip is empty or everything in it is already selected.
    if (action == "selectAll:")
        return P && H && !F;
    if (action == "deselectAll:" || action == "removeSelection:" || action == "showExportMenu:"
        || action == "exportAsImage:")
        return P && !E;
    if (action == "removeAll:" || action == "exportAllAsImage:" || action == "exportAllAsGIF:")
        return P && H;
    // The popover refuses to open for a movie that cannot be played and while processing: its
    // menu item says so before it is chosen.
    if (action == "grabImage:" || action == "showAutoPopover:")
        return P && !isProcessing();
    if (action == "showShareMenu:")
        return P && S && !E;
    if (action == "copySelectedItem:")
        return P && S;
    // Actions not named above are left to the base class.
    return NSDocument::validateMenuItem(item);
}

void Document::grabsExporterDidStart(GrabsExporter&)
{
    // The state changes here and not where an export is requested, so a cancelled panel leaves it
    // as it was. It comes before showProgress, which names it.
    setState(DocumentState::Exporting);
    showProgress(0);
}

void Document::grabsExporterDidUpdateProgress(GrabsExporter&, double progress)
{
    showProgress(progress);
}

void Document::grabsExporterDidFinish(GrabsExporter& exporter, bool success)
{
    // A failure adds an alert with the exporter's reason; after that, success and failure both
    // return to the resting state.
    if (!success) {
        NSAlert alert;
        alert.messageText = local(MB, "Document.ExportDidFailledAlert.MessageText");
        alert.informativeText = exportFailureText(exporter.failure());
        alert.addButtonWithTitle(local(MB, "Document.ExportDidFailledAlert.FirstButton"));
        alert.beginSheetModalForWindow(m_mainWindow, nullptr);
    }
    finishFromSelection();
}

// --- Dragging grabs out

bool Document::grabsViewCanDragSelection(GrabsView&)
{
    // Files written while an export runs would take over its state.
    return !isProcessing();
}

std::optional<std::vector<std::string>> Document::grabsViewDropItemsToURL(GrabsView&,
                                                                          const std::vector<GrabItemRef>& items,
                                                                          const NSURL& folder,
                                                                          std::function<void()> written)
{
    // Asked again at the drop, because a job may have started since the drag began. An empty
    // result means that the drop was refused.
    if (isProcessing())
        return std::nullopt;
    // A stored number that matches no format falls back to PNG. The format is set at each drop,
    // since the exporter is shared and may still have that of an earlier export.
    const NSInteger raw = Defaults[PreferredImageFormat].intValue().value_or(0);
    m_grabsExporter->setFormat(imageFormatFromRawValue(raw).value_or(ImageFormat::PNG));
    return m_grabsExporter->dropItems(items, folder, std::move(written));
}
