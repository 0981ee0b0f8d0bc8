/*
 * Opens the pages and the support mail that the main bundle names. Each page function looks up an
 * optional URL and hands it to openPage with the line to print when there is none. Support mail
 * makes the same check on an address, then goes through contactMailAddress, which packs address,
 * subject and body into one mailto URL for the workspace to open.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSWorkspace+Extension.h"

#include "OrbelAppKit/Core/Sources/Extensions/OAKit.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "Platform/Foundation/Console.h"

#include <optional>

namespace {

void openPage(NSWorkspace& workspace, const std::optional<NSURL>& url, std::string_view missingLine)
{
    if (url)
        workspace.openURL(*url);
    else
        consolePrintLine(missingLine);
}

} // namespace

void openAppStorePage(NSWorkspace& workspace)
{
    openPage(workspace, appStoreURL(*NSBundle::mainBundle()), "App appstore page is undefined");
}

void openAppWebsitePage(NSWorkspace& workspace)
{
    openPage(workspace, websiteURL(*NSBundle::mainBundle()), "App website page is undefined");
}

void openCompagnyAppStorePage(NSWorkspace& workspace)
{
    openPage(workspace, compagnyAppStoreURL(*NSBundle::mainBundle()), "Compagny appstore page is undefined");
}

void openCompagnyWebsitePage(NSWorkspace& workspace)
{
    openPage(workspace, compagnyWebsiteURL(*NSBundle::mainBundle()), "Compagny website page is undefined");
}

void contactCustomerSupport(NSWorkspace& workspace)
{
    const auto bundle = NSBundle::mainBundle();
    const std::optional<std::string> address = supportMail(*bundle);
    // Checked before the subject is built, so a missing address ends here without a text lookup.
    if (!address) {
        // The stray parenthesis is part of the message as the program has always printed it.
        consolePrintLine("Customer support mail is undefined)");
        return;
    }
    // The subject's wording comes from the library's own bundle, but the name passed to it comes
    // from the application's bundle.
    const std::string subject = local(*OAKit::bundle(), "NSWorkspace.MailSupportSubject", name(*bundle));
    contactMailAddress(workspace, *address, subject, "");
}

void contactMailAddress(NSWorkspace& workspace, const std::string& address, const std::string& subject,
                        const std::string& message)
{
    workspace.openURL(NSWorkspace::mailtoURL(address, subject, message));
}
