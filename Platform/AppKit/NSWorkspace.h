#pragma once

#include "Platform/Foundation/NSURL.h"

#include <functional>
#include <string>
#include <vector>

// The desktop's services for locations: opening them in the program the user chose, showing
// files in the file manager, writing mail. Never through a shell. Main thread only.
class NSWorkspace {
public:
    static NSWorkspace& sharedWorkspace();

    // Opens the location (a web page, a mailto: address, a file) with the desktop's program for
    // it; false when there is none or the location is empty.
    bool openURL(const NSURL& url);
    // The same, and tells later, on the main thread, whether a program took the location: the
    // desktop's opener (xdg-open) may start and then find no program for the file's type, which
    // only its ending says.
    void openURL(const NSURL& url, std::function<void(bool opened)> completion);
    // Shows the files selected in the file manager (the desktop's FileManager1 ShowItems call);
    // where no file manager answers, opens the folder of the first file instead. Returns at once.
    void activateFileViewerSelectingURLs(const std::vector<NSURL>& urls);

    // A mailto: location for the address with the subject and body, each percent-encoded.
    static NSURL mailtoURL(const std::string& address, const std::string& subject = {}, const std::string& body = {});

    // Tests see every location the workspace would open (and answer for the desktop) instead
    // of opening it; an empty function opens them for real again.
    using Opener = std::function<bool(const std::string& url)>;
    static void setOpenerForTesting(Opener opener);
    // The bus service asked to show files (the desktop's by default).
    static void setFileManagerServiceForTesting(const std::string& service);
};
