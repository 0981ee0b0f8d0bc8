#pragma once

#include "Platform/AppKit/NSWorkspace.h"

#include <string>

// The application's pages and support address come from the main bundle's Info entries
// ("AppStore", "Website", "CompagnyAppStore", "CompagnyWebsite", "SupportMail"), so no address
// lives in code. A missing entry prints one console line and opens nothing.
void openAppStorePage(NSWorkspace& workspace);
void openAppWebsitePage(NSWorkspace& workspace);
void openCompagnyAppStorePage(NSWorkspace& workspace);
void openCompagnyWebsitePage(NSWorkspace& workspace);

// A new mail to the support address, its subject naming the application, an empty body.
void contactCustomerSupport(NSWorkspace& workspace);
// A new mail in the user's mail program (a percent-encoded mailto: location opened by the
// desktop). Without a mail program nothing happens and nothing is reported.
void contactMailAddress(NSWorkspace& workspace, const std::string& address, const std::string& subject,
                        const std::string& message);
