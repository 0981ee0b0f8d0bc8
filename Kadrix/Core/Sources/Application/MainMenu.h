#pragma once

#include <QObject>

#include <memory>

class NSMenu;
class NSWindow;

// The program's menus. The desktop has no menu bar of its own, so every main window of the
// program (documents, the batch and drop windows) shows the same menus in a bar at its top: one
// set of items, whose actions go along the responder chain of the key window (the document, its
// controller, then the application delegate), each item enabled only while someone would perform
// it. Panels (the preferences and welcome windows, the GIF panel, sheets) show no bar; the key
// equivalents work in every window all the same.
class MainMenu : public QObject {
public:
    // Made on first use, once the Qt application exists; kept for the whole run.
    static MainMenu& shared();

    // The menus: File, Edit, Movie, Grabs, Help.
    NSMenu* menu() const { return m_menu.get(); }

    // From now on, each window gets the bar when it first shows.
    void installInEveryWindow();
    // Gives the window the bar now. A window whose area above its content is taken by a
    // toolbar keeps it as it is; false then (and for a window that has the bar already).
    bool installInWindow(NSWindow& window);
    static bool windowHasMenuBar(const NSWindow& window);
    // Panels and dialogs take the key equivalents without the bar.
    static bool isPanel(const NSWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainMenu();
    void build();
    void giveShortcuts(NSWindow& window);

    std::shared_ptr<NSMenu> m_menu;
    bool m_installed = false;
};
