#pragma once

#include "Kadrix/Core/Sources/Document/DocumentState.h"
#include "Kadrix/Core/Sources/Document/GIFExportPanelController.h"
#include "Kadrix/Core/Sources/Document/GeneratePopoverController.h"
#include "Kadrix/Core/Sources/Document/GrabsExporter.h"
#include "Kadrix/Core/Sources/Document/GrabsManager.h"
#include "Kadrix/Core/Sources/Document/GrabsThumbnailer.h"
#include "Kadrix/Core/Sources/Document/GrabsView.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSound.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CALayer;

// The grab document: one open movie with its window, its grabs and its actions. Reading never
// fails: a file that is not a playable movie opens with the unplayable notice. The document
// never changes the movie file; its grabs survive a relaunch in the window-restoration record
// ("RestorableGrabs").
//
// The window (a movie window) comes from the form "Document": the player area, the strip of grabs in a scroll
// view, the grab, automatic-grabs, export and share buttons, the count, the unplayable notice
// and the progress of long work.
class Document : public NSDocument,
                 public NSWindowDelegate,
                 public GrabsViewDelegate,
                 public GrabsThumbnailerDelegate,
                 public GrabsExporterDelegate {
public:
    Document();
    ~Document() override;

    std::string className() const override { return "Document"; }

    static CGImageRef grabRedButtonImage();
    static CGImageRef grabBlankButtonImage();

    // --- Lifecycle
    bool readFromURL(const NSURL& url, const std::string& typeName, NSError* error) override;
    std::string windowNibName() const override { return "Document"; }
    void loadWindowNib(NSWindowController& controller) override;
    void windowControllerDidLoadNib(NSWindowController* controller) override;
    void close() override;
    bool autosavesInPlace() const override { return false; }
    void encodeRestorableStateWithCoder(NSCoder& coder) override;
    void restoreStateWithCoder(NSCoder& coder) override;

    const MovieRef& movie() const { return m_movie; }
    const std::shared_ptr<GrabsManager>& grabsManager() const { return m_grabsManager; }
    GrabsThumbnailer* grabsThumbnailer() const { return m_grabsThumbnailer.get(); }
    GrabsExporter* grabsExporter() const { return m_grabsExporter.get(); }
    GeneratePopoverController& generatePopoverController();
    GIFExportPanelController* sheetController() const { return m_sheetController.get(); }

    DocumentState state() const { return m_state; }
    bool isProcessing() const { return isProcessingState(m_state); }

    // --- Outlets (connected by the form's loader)
    MovieViewController* movieViewController() const { return m_movieViewController.get(); }
    NSWindow* mainWindow() const { return m_mainWindow; }
    // The movie picture, where the grab flash shows.
    NSView* movieView() const;
    GrabsView* grabsView() const { return m_grabsView; }
    NSButton* grabButton() const { return m_grabButton; }
    NSButton* exportButton() const { return m_exportButton; }
    NSMenu* exportMenu() const { return m_exportMenu.get(); }
    NSButton* shareButton() const { return m_shareButton; }
    NSButton* autoGrabsButton() const { return m_autoGrabsButton; }
    NSTextField* grabsField() const { return m_grabsField; }
    NSView* unplayableLabel() const { return m_unplayableLabel; }
    NSTextField* progressLabel() const { return m_progressLabel; }
    NSProgressIndicator* progressIndicator() const { return m_progressIndicator; }
    // The white layer of the grab flash, once a flash has been shown.
    const std::shared_ptr<CALayer>& flashLayer() const { return m_flashLayer; }
    const std::shared_ptr<NSSound>& flashSound() const { return m_flashSound; }
    // How many times the grab sound was asked to play.
    int flashSoundPlays() const { return m_flashSoundPlays; }

    // --- Grabbing
    void grabImage(NSObject* sender);
    void selectAll(NSObject* sender);
    void deselectAll(NSObject* sender);
    void removeSelection(NSObject* sender);
    void removeAll(NSObject* sender);
    void showAutoPopover(NSObject* sender);
    void generateAutoGrabs(NSObject* sender);
    void playFlash();

    // --- Exports, copy and sharing
    void showExportMenu(NSObject* sender);
    void exportAsImage(NSObject* sender);
    void exportAllAsImage(NSObject* sender);
    void exportAllAsGIF(NSObject* sender);
    void copySelectedItem(NSObject* sender);
    void showShareMenu(NSObject* sender);
    bool validateMenuItem(NSMenuItem& item) override;
    // The sharing menu last shown (rebuilt at each showShareMenu).
    NSMenu* shareMenu() const { return m_shareMenu.get(); }

    // --- Window delegate
    bool windowShouldClose(NSWindow* window) override;
    void windowWillClose(NSWindow* window) override;

    // --- Strip, thumbnailer and exporter
    bool grabsViewCanDragSelection(GrabsView& grabsView) override;
    std::optional<std::vector<std::string>> grabsViewDropItemsToURL(GrabsView& grabsView,
                                                                    const std::vector<GrabItemRef>& items,
                                                                    const NSURL& folder,
                                                                    std::function<void()> written = {}) override;
    void grabsThumbnailerDidStart(GrabsThumbnailer& thumbnailer, const std::vector<GrabItemRef>& items) override;
    void grabsThumbnailerDidUpdateProgress(GrabsThumbnailer& thumbnailer, double progress) override;
    void grabsThumbnailerDidFinish(GrabsThumbnailer& thumbnailer, const std::vector<GrabItemRef>& items) override;
    void grabsExporterDidStart(GrabsExporter& exporter) override;
    void grabsExporterDidUpdateProgress(GrabsExporter& exporter, double progress) override;
    void grabsExporterDidFinish(GrabsExporter& exporter, bool success) override;

    // "Document.TitleFormat" filled with the count; a translation that does not hold exactly
    // one integer conversion is not used.
    static std::string grabsCountText(NSInteger count);

private:
    void setState(DocumentState state);
    void addObservers();
    void grabsManagerItemsDidChange(const NSNotification& notification);
    void grabsManagerSelectionDidChange(const NSNotification& notification);
    void showProgress(double fraction);
    void exportImages(NSObject* sender, bool all);
    void finishFromSelection();
    // Tells that `count` grabs were not added: the movie has no picture at their times.
    void showNoPictureAlert(std::size_t count);
    std::shared_ptr<NSMenu> makeShareMenu(CGImageRef image);
    // Writes the picture as "<name>.png" into a private folder of the user's and has the
    // desktop's image viewer open it; an alert says why when it cannot.
    void openInImageViewer(CGImageRef image, const std::string& name);
    // A one-button alert sheet with the texts of "<key>.MessageText" and "<key>.FirstButton".
    void showAlert(const std::string& key, const std::string& informativeText);

    // Held only by the weak references of the thumbnailer, exporter and strip: they stop
    // calling the document the moment it is destroyed.
    std::shared_ptr<Document> m_delegateHandle;

    MovieRef m_movie;
    std::unique_ptr<GrabsThumbnailer> m_grabsThumbnailer;
    std::shared_ptr<GrabsManager> m_grabsManager;
    std::unique_ptr<GrabsExporter> m_grabsExporter;
    std::unique_ptr<GeneratePopoverController> m_generatePopoverController;
    DocumentState m_state = DocumentState::Grabbing;
    std::shared_ptr<NSSound> m_flashSound;
    std::shared_ptr<CALayer> m_flashLayer;
    int m_flashSoundPlays = 0;
    std::unique_ptr<GIFExportPanelController> m_sheetController;
    std::shared_ptr<NSMenu> m_exportMenu;
    std::shared_ptr<NSMenu> m_stripMenu;
    std::shared_ptr<NSMenu> m_shareMenu;

    std::unique_ptr<MovieViewController> m_movieViewController;
    QPointer<NSWindow> m_mainWindow;
    QPointer<GrabsView> m_grabsView;
    QPointer<NSButton> m_grabButton;
    QPointer<NSButton> m_exportButton;
    QPointer<NSButton> m_shareButton;
    QPointer<NSButton> m_autoGrabsButton;
    QPointer<NSTextField> m_grabsField;
    QPointer<NSView> m_unplayableLabel;
    QPointer<NSTextField> m_progressLabel;
    QPointer<NSProgressIndicator> m_progressIndicator;
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
