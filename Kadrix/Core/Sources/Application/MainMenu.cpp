#include "Kadrix/Core/Sources/Application/MainMenu.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSWindow.h"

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
};

std::shared_ptr<NSMenu> makeMenu(const char* titleKey, std::initializer_list<Entry> entries)
{
    auto menu = std::make_shared<NSMenu>(local(MB, titleKey));
    for (const Entry& entry : entries) {
        if (!*entry.titleKey)
            menu->addItem(NSMenuItem::separatorItem());
        else
            menu->addItemWithTitle(local(MB, entry.titleKey), entry.action, entry.keyEquivalent);
    }
    return menu;
}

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
        makeMenu("MainMenu.File", {
            {"MainMenu.File.Open", "openDocument:", "o"},
            {"MainMenu.File.Batch", "showBatchWindow:", "b"},
            {"", "", ""},
            {"MainMenu.File.Close", "performClose:", "w"},
            {"", "", ""},
            {"MainMenu.File.Quit", "terminate:", "q"},
        }),
        makeMenu("MainMenu.Edit", {
            {"MainMenu.Edit.Copy", "copy:", "c"},
            {"MainMenu.Edit.Delete", "delete:", ""},
            {"MainMenu.Edit.SelectAll", "selectAll:", "a"},
            {"", "", ""},
            {"MainMenu.Edit.Preferences", "showPreferencesWindow:", ","},
        }),
        makeMenu("MainMenu.Help", {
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

bool MainMenu::installInWindow(NSWindow& window)
{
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
            installInWindow(*window);
    }
    return QObject::eventFilter(watched, event);
}
