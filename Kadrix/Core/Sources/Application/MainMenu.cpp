#include "Kadrix/Core/Sources/Application/MainMenu.h"

#include "Kadrix/Core/Sources/Document/GIFExportPanelController.h"
#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindow.h"
#include "OrbelAppKit/Core/Sources/Components/Welcome/WelcomeWindowController.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

constexpr const char* menuBarName = "KadrixMenuBar";

struct Entry {
    const char* titleKey; // empty: a separator
    const char* action;
    const char* keyEquivalent;
    // With the key: Command (Control on this desktop) unless told otherwise.
    NSEventModifierFlags modifiers = NSEventModifierFlagCommand;
};

constexpr NSEventModifierFlags noModifier{};

std::shared_ptr<NSMenu> makeMenu(const char* titleKey, std::initializer_list<Entry> entries)
{
    auto menu = std::make_shared<NSMenu>(local(MB, titleKey));
    for (const Entry& entry : entries) {
        if (!*entry.titleKey)
            menu->addItem(NSMenuItem::separatorItem());
        else
            menu->addItemWithTitle(local(MB, entry.titleKey), entry.action, entry.keyEquivalent)
                ->setKeyEquivalentModifierMask(entry.modifiers);
    }
    return menu;
}

// Keys as the platform writes them in key equivalents.
constexpr const char* leftArrow = "\uF702";
constexpr const char* rightArrow = "\uF703";
constexpr const char* deleteForward = "\uF728";
constexpr const char* home = "\uF729";
constexpr const char* end = "\uF72B";

} // namespace

MainMenu& MainMenu::shared()
{
    // Lives as long as the program: windows share its items until the end.
    static MainMenu* menu = new MainMenu;
    return *menu;
}

MainMenu::MainMenu() : m_menu(std::make_shared<NSMenu>("Kadrix"))
{
    build();
}

void MainMenu::build()
{
    const std::shared_ptr<NSMenu> menus[] = {
        makeMenu("MainMenu.File",
                 {
                     {"MainMenu.File.Open", "openDocument:", "o"},
                     {"MainMenu.File.Batch", "showBatchWindow:", "b"},
                     {"", "", ""},
                     {"MainMenu.File.Close", "performClose:", "w"},
                     {"", "", ""},
                     {"MainMenu.File.Quit", "terminate:", "q"},
                 }),
        makeMenu("MainMenu.Edit",
                 {
                     {"MainMenu.Edit.Copy", "copy:", "c"},
                     {"MainMenu.Edit.Delete", "delete:", deleteForward, noModifier},
                     {"MainMenu.Edit.SelectAll", "selectAll:", "a"},
                     {"MainMenu.Edit.DeselectAll", "deselectAll:", "A"},
                     {"", "", ""},
                     {"MainMenu.Edit.Preferences", "showPreferencesWindow:", ","},
                 }),
        // The player's keys as players have them. The bare arrows stay with the window, where the
        // grab strip moves its selection with them before the player steps a frame.
        makeMenu("MainMenu.Movie",
                 {
                     {"MainMenu.Movie.PlayPause", "playPause:", " ", noModifier},
                     {"", "", ""},
                     {"MainMenu.Movie.PreviousFrame", "seekToPreviousFrame:", leftArrow},
                     {"MainMenu.Movie.NextFrame", "seekToNextFrame:", rightArrow},
                     {"MainMenu.Movie.GoToStart", "seekToStart:", home, noModifier},
                     {"MainMenu.Movie.GoToEnd", "seekToEnd:", end, noModifier},
                     {"", "", ""},
                     {"MainMenu.Movie.SetClipStart", "setClipStart:", "i", noModifier},
                     {"MainMenu.Movie.SetClipEnd", "setClipEnd:", "o", noModifier},
                     {"MainMenu.Movie.GoToClipStart", "seekToClipStart:", "I", noModifier},
                     {"MainMenu.Movie.GoToClipEnd", "seekToClipEnd:", "O", noModifier},
                 }),
        makeMenu("MainMenu.Grabs",
                 {
                     {"MainMenu.Grabs.Grab", "grabImage:", "g"},
                     {"MainMenu.Grabs.AutoGrabs", "showAutoPopover:", "G"},
                     {"", "", ""},
                     {"MainMenu.Grabs.ExportAllAsGIF", "exportAllAsGIF:", ""},
                     {"MainMenu.Grabs.RemoveAll", "removeAll:", ""},
                 }),
        makeMenu("MainMenu.Help",
                 {
                     {"MainMenu.Help.Welcome", "showWelcomeWindow:", ""},
                     {"MainMenu.Help.Website", "showWebsite:", ""},
                     {"MainMenu.Help.Rate", "showAppStore:", ""},
                     {"", "", ""},
                     {"MainMenu.Help.Support", "askForHelp:", ""},
                 }),
    };
    for (const auto& submenu : menus) {
        NSMenuItem* item = m_menu->addItemWithTitle(submenu->title(), "", "");
        item->setSubmenu(submenu);
    }
}

void MainMenu::installInEveryWindow()
{
    if (m_installed)
        return;
    m_installed = true;
    qApp->installEventFilter(this);
    for (NSWindow* window : NSApp()->windows())
        installInWindow(*window);
}

bool MainMenu::windowHasMenuBar(const NSWindow& window)
{
    return window.toolbarView() && window.toolbarView()->objectName() == menuBarName;
}

bool MainMenu::isPanel(const NSWindow& window)
{
    NSWindowController* controller = window.windowController();
    return dynamic_cast<const PreferencesPanelWindow*>(&window) != nullptr
        || dynamic_cast<WelcomeWindowController*>(controller) != nullptr
        || dynamic_cast<GIFExportPanelController*>(controller) != nullptr || window.windowType() == Qt::Dialog
        || window.windowType() == Qt::Sheet;
}

void MainMenu::giveShortcuts(NSWindow& window)
{
    // Shortcuts of a menu act in the windows that hold its actions.
    for (const auto& item : m_menu->itemArray())
        if (NSMenu* submenu = item->submenu())
            for (const auto& entry : submenu->itemArray())
                if (!entry->isSeparatorItem() && !window.actions().contains(entry->qAction()))
                    window.addAction(entry->qAction());
}

bool MainMenu::installInWindow(NSWindow& window)
{
    if (isPanel(window)) {
        giveShortcuts(window);
        return false;
    }
    // The window keeps the area above its content for one widget: a toolbar there stays.
    if (window.toolbarView())
        return false;
    auto* holder = new QWidget;
    holder->setObjectName(menuBarName);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(holder);
    bar->setNativeMenuBar(false);
    for (const auto& item : m_menu->itemArray()) {
        if (NSMenu* submenu = item->submenu())
            bar->addMenu(submenu->qMenu());
    }
    layout->addWidget(bar);
    window.setToolbarView(holder);
    return true;
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* window = dynamic_cast<NSWindow*>(watched); window && !windowHasMenuBar(*window))
            // A panel is asked again at each showing: a sheet is a panel only while attached.
            installInWindow(*window);
    }
    return QObject::eventFilter(watched, event);
}
