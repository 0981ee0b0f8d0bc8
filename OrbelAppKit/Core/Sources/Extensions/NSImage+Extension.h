/*
 * Gives callers one accessor for each row of a fixed table of platform images, along with free
 * functions that wrap a bitmap, measure an image, render it and tint it. The table is a macro that
 * takes another macro as its argument: it is expanded here to declare the accessors and again in
 * the source file to define them, so both sides come from one list and cannot drift apart. The
 * free functions do not use the table; rendering and tinting both take their area from rect, so a
 * change to rect alters what they cover.
 */
#pragma once

#include "Platform/AppKit/NSImage.h"

// The platform's named images under short names: each call looks the image up anew and the
// library keeps nothing. The second column is the platform's image name.
#define ORBEL_NAMED_IMAGES(X)                                                                                          \
    X(quickLookTemplate, "QuickLookTemplate")                                                                          \
    X(bluetoothTemplate, "BluetoothTemplate")                                                                          \
    X(ichatTheaterTemplate, "IChatTheaterTemplate")                                                                    \
    X(slideshowTemplate, "SlideshowTemplate")                                                                          \
    X(actionTemplate, "ActionTemplate")                                                                                \
    X(smartBadgeTemplate, "SmartBadgeTemplate")                                                                        \
    X(iconViewTemplate, "IconViewTemplate")                                                                            \
    X(listViewTemplate, "ListViewTemplate")                                                                            \
    X(columnViewTemplate, "ColumnViewTemplate")                                                                        \
    X(flowViewTemplate, "FlowViewTemplate")                                                                            \
    X(pathTemplate, "PathTemplate")                                                                                    \
    X(invalidDataFreestandingTemplate, "InvalidDataFreestandingTemplate")                                              \
    X(lockLockedTemplate, "LockLockedTemplate")                                                                        \
    X(lockUnlockedTemplate, "LockUnlockedTemplate")                                                                    \
    X(goRightTemplate, "GoRightTemplate")                                                                              \
    X(goLeftTemplate, "GoLeftTemplate")                                                                                \
    X(rightFacingTriangleTemplate, "RightFacingTriangleTemplate")                                                      \
    X(leftFacingTriangleTemplate, "LeftFacingTriangleTemplate")                                                        \
    X(addTemplate, "AddTemplate")                                                                                      \
    X(removeTemplate, "RemoveTemplate")                                                                                \
    X(revealFreestandingTemplate, "RevealFreestandingTemplate")                                                        \
    X(followLinkFreestandingTemplate, "FollowLinkFreestandingTemplate")                                                \
    X(enterFullScreenTemplate, "EnterFullScreenTemplate")                                                              \
    X(exitFullScreenTemplate, "ExitFullScreenTemplate")                                                                \
    X(stopProgressTemplate, "StopProgressTemplate")                                                                    \
    X(stopProgressFreestandingTemplate, "StopProgressFreestandingTemplate")                                            \
    X(refreshTemplate, "RefreshTemplate")                                                                              \
    X(refreshFreestandingTemplate, "RefreshFreestandingTemplate")                                                      \
    X(bonjourImage, "Bonjour")                                                                                         \
    X(computerImage, "Computer")                                                                                       \
    X(folderBurnableImage, "FolderBurnable")                                                                           \
    X(folderSmart, "FolderSmart")                                                                                      \
    X(folderImage, "Folder")                                                                                           \
    X(networkImage, "Network")                                                                                         \
    X(mobileMeImage, "MobileMe")                                                                                       \
    X(multipleDocumentsImage, "MultipleDocuments")                                                                     \
    X(userAccountsImage, "UserAccounts")                                                                               \
    X(preferencesGeneralImage, "PreferencesGeneral")                                                                   \
    X(advancedImage, "Advanced")                                                                                       \
    X(infoImage, "Info")                                                                                               \
    X(fontPanelImage, "FontPanel")                                                                                     \
    X(colorPanelImage, "ColorPanel")                                                                                   \
    X(userImage, "User")                                                                                               \
    X(userGroupImage, "UserGroup")                                                                                     \
    X(everyoneImage, "Everyone")                                                                                       \
    X(userGuestImage, "UserGuest")                                                                                     \
    X(menuOnStateTemplate, "MenuOnStateTemplate")                                                                      \
    X(mixedStateTemplate, "MenuMixedStateTemplate")                                                                    \
    X(applicationIconImage, "ApplicationIcon")                                                                         \
    X(trashEmptyImage, "TrashEmpty")                                                                                   \
    X(trashFullImage, "TrashFull")                                                                                     \
    X(homeTemplate, "HomeTemplate")                                                                                    \
    X(bookmarksTemplate, "BookmarksTemplate")                                                                          \
    X(cautionImage, "Caution")                                                                                         \
    X(statusAvailableImage, "StatusAvailable")                                                                         \
    X(statusPartiallyAvailableImage, "StatusPartiallyAvailable")                                                       \
    X(statusUnavailableImage, "StatusUnavailable")                                                                     \
    X(statusNoneImage, "StatusNone")

// Has no data and needs no instance: it only gives the accessors a scope, so callers write
// NSImages::addTemplate(). To add an image, add a row to the table, with an unused C++ identifier
// first and the platform's name as a string literal second; every row but the last must end in a
// backslash. The two columns need not match: bonjourImage looks up "Bonjour" and
// mixedStateTemplate looks up "MenuMixedStateTemplate". Renaming an accessor therefore leaves the
// lookup alone but breaks its callers at compile time, while a change to the second column
// compiles and asks for a different image.
struct NSImages {
// Turns one row into one static declaration. The name parameter goes unused here, but must be
// accepted because each row passes two arguments. For the row X(addTemplate, "AddTemplate") this
// yields static NSImageRef addTemplate(); and the macro in the source file yields the body that
// passes "AddTemplate" to imageNamed. Both macros must keep the same return type and empty
// parameter list, or the definitions no longer match the declarations and the build fails. The
// semicolon belongs in this macro because the table puts no separator between its rows.
#define ORBEL_DECLARE_NAMED_IMAGE(property, name) static NSImageRef property();
    // The macro's name is passed without parentheses, so it is not expanded as an argument but
    // only once the table's rows supply their own. This line then becomes one declaration per row,
    // in table order. Two rows with the same first column would declare the same member twice,
    // which does not compile; two with the same second column would simply give one image two
    // accessors. The helper macro is undefined straight afterwards so that it does not reach files
    // including this header, whereas ORBEL_NAMED_IMAGES must stay defined for the source file to
    // expand it again.
    ORBEL_NAMED_IMAGES(ORBEL_DECLARE_NAMED_IMAGE)
#undef ORBEL_DECLARE_NAMED_IMAGE
};

// An image holding the bitmap, one point per pixel.
NSImageRef NSImageWithCGImage(CGImageRef image);

// (0, 0) and the image's size.
CGRect rect(const NSImage& image);

// The image rendered once at its own size; nullptr when it has nothing to render.
CGImageRef toCGImage(const NSImage& image);

// A copy in which the colour is painted over the image where the image is visible, weighted by
// its opacity (source-atop): with an opaque colour every visible pixel takes the colour and
// keeps its alpha; transparent areas stay transparent. The image itself is not changed.
NSImageRef tintedImageForColor(const NSImage& image, const NSColorRef& color);
