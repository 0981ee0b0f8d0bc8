/*
 * Moves events and actions along the responder chain. dispatchEvent picks the virtual member for
 * an event's type; unless a subclass overrides it, that member calls the same one on the next
 * responder, so an event climbs by nested calls until an override keeps it or the chain ends.
 * Actions are instead searched for in a loop, by asking each responder whether it has them.
 */
#include "Platform/AppKit/NSResponder.h"

#include "Platform/AppKit/NSApplication.h"

NSResponder::~NSResponder() = default;

bool NSResponder::tryToPerform(std::string_view action, NSObject* sender)
{
    // The first responder that has the action ends the walk, and its answer is returned even when
    // it is false: responders further up are not tried. The chain must not contain a loop, or an
    // action nobody has would be searched for without end.
    for (NSResponder* responder = this; responder; responder = responder->nextResponder()) {
        if (responder->respondsToAction(action))
            return responder->performAction(action, sender);
    }
    return false;
}

// Each event the responder leaves alone goes on to the next one; the end of the chain drops it
// (key-downs beep there).
#define ORBEL_FORWARD_EVENT(member)                                                                                    \
    void NSResponder::member(const NSEvent& event)                                                                     \
    {                                                                                                                  \
        if (NSResponder* next = nextResponder())                                                                       \
            next->member(event);                                                                                       \
    }

// An override that wants to pass its event on calls the NSResponder member, which continues with
// the next responder.
ORBEL_FORWARD_EVENT(mouseDown)
ORBEL_FORWARD_EVENT(mouseDragged)
ORBEL_FORWARD_EVENT(mouseUp)
ORBEL_FORWARD_EVENT(rightMouseDown)
ORBEL_FORWARD_EVENT(rightMouseDragged)
ORBEL_FORWARD_EVENT(rightMouseUp)
ORBEL_FORWARD_EVENT(otherMouseDown)
ORBEL_FORWARD_EVENT(otherMouseDragged)
ORBEL_FORWARD_EVENT(otherMouseUp)
ORBEL_FORWARD_EVENT(mouseMoved)
ORBEL_FORWARD_EVENT(mouseEntered)
ORBEL_FORWARD_EVENT(mouseExited)
ORBEL_FORWARD_EVENT(scrollWheel)
ORBEL_FORWARD_EVENT(keyUp)
ORBEL_FORWARD_EVENT(flagsChanged)

#undef ORBEL_FORWARD_EVENT

void NSResponder::keyDown(const NSEvent& event)
{
    // Written out rather than made by the macro because the end of the chain matters here.
    // noResponderFor is called on the last responder, not on the one that first received the key,
    // so an override of it takes effect only there.
    if (NSResponder* next = nextResponder())
        next->keyDown(event);
    else
        noResponderFor("keyDown:");
}

void NSResponder::noResponderFor(std::string_view eventSelector)
{
    // Other selectors are ignored silently, so a subclass may report its own through here without
    // a beep.
    if (eventSelector == "keyDown:")
        NSApplication::sharedApplication()->beep();
}

void NSResponder::dispatchEvent(const NSEvent& event)
{
    // The members are virtual, so a subclass's override runs before any forwarding. An event whose
    // type has no case here is dropped without reaching the chain.
    switch (event.type()) {
    case NSEventType::LeftMouseDown: mouseDown(event); break;
    case NSEventType::LeftMouseUp: mouseUp(event); break;
    case NSEventType::LeftMouseDragged: mouseDragged(event); break;
    case NSEventType::RightMouseDown: rightMouseDown(event); break;
    case NSEventType::RightMouseUp: rightMouseUp(event); break;
    case NSEventType::RightMouseDragged: rightMouseDragged(event); break;
    case NSEventType::OtherMouseDown: otherMouseDown(event); break;
    case NSEventType::OtherMouseUp: otherMouseUp(event); break;
    case NSEventType::OtherMouseDragged: otherMouseDragged(event); break;
    case NSEventType::MouseMoved: mouseMoved(event); break;
    case NSEventType::MouseEntered: mouseEntered(event); break;
    case NSEventType::MouseExited: mouseExited(event); break;
    case NSEventType::KeyDown: keyDown(event); break;
    case NSEventType::KeyUp: keyUp(event); break;
    case NSEventType::FlagsChanged: flagsChanged(event); break;
    case NSEventType::ScrollWheel: scrollWheel(event); break;
    }
}
