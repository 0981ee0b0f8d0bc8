/*
 * Implements a small document for tests: it accepts a URL that names a regular file, shows a
 * fixed-size window and saves its numbers as restorable state. Encoding and restoring use the same
 * "Numbers" key, so the two must change together. The drain function lets tests wait for work
 * queued by such calls.
 */
#include "TestDocument.h"

#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Foundation/NSCoder.h"

#include <QCoreApplication>

#include <filesystem>

bool TestDocument::readFromURL(const NSURL& url, const std::string&, NSError* error)
{
    if (std::filesystem::is_regular_file(url.path()))
        return true;
    // Callers may pass null when they don't want the reason.
    if (error)
        *error = NSError("Test", 1, "no file");
    return false;
}

void TestDocument::loadWindowNib(NSWindowController& controller)
{
    auto* window = new NSWindow(CGRectMake(100, 100, 320, 200),
                                NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskResizable);
    window->setTitle(displayName());
    controller.setWindow(window);
}

void TestDocument::encodeRestorableStateWithCoder(NSCoder& coder)
{
    NSArray list;
    for (long number : numbers)
        list.push_back(NSObjectValue(number));
    coder.encodeObject(NSObjectValue(std::move(list)), "Numbers");
}

void TestDocument::restoreStateWithCoder(NSCoder& coder)
{
    // Counted before the value is checked, so a restore without usable numbers still counts and
    // leaves the old list alone.
    ++restores;
    const auto value = coder.decodeObjectForKey("Numbers");
    if (!value || !value->array())
        return;
    numbers.clear();
    for (const NSObjectValue& element : *value->array())
        if (element.number())
            numbers.push_back(element.number()->integerValue());
}

void TestDocument::setNumbers(std::vector<long> list)
{
    // The state is invalidated after the assignment, so an encoding that follows sees the new
    // list.
    numbers = std::move(list);
    invalidateRestorableState();
}

void drainMainQueue()
{
    // Qt events and main queue work can each cause more of the other, so both run in turn until a
    // drain finds nothing. The limit of eight rounds keeps work that requeues itself from hanging
    // a test.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::processEvents();
        if (dispatch_main_queue_drain() == 0)
            break;
    }
}
