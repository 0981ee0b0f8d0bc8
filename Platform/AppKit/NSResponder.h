#pragma once

#include "Platform/AppKit/NSActionTarget.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/Foundation/NSObject.h"

#include <string>
#include <string_view>

// A link of the responder chain. Events a responder does not handle go on to its next
// responder: a view's is its superview (set when it is added), the content view's is its
// window, a window's is its controller, unless a responder has been inserted in between.
// Key events that reach the end of the chain beep, as the platform does.
class NSResponder : public NSObject, public NSActionTarget {
public:
    NSResponder() = default;
    NSResponder(const NSResponder&) = delete;
    NSResponder& operator=(const NSResponder&) = delete;
    ~NSResponder() override;

    std::string className() const override { return "NSResponder"; }

    // Held weakly: nullptr once the next responder has gone.
    virtual NSResponder* nextResponder() const { return m_nextResponder.get(); }
    virtual void setNextResponder(NSResponder* responder) { m_nextResponder.reset(responder); }

    // Walks the chain from this responder and performs the action with the first responder
    // that has it; answers whether one did.
    bool tryToPerform(std::string_view action, NSObject* sender);

    virtual bool acceptsFirstResponder() { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    // Called once after this object and every object of its interface file have been made and
    // connected; objects made in code are not sent it.
    virtual void awakeFromNib() {}

    virtual void mouseDown(const NSEvent& event);
    virtual void mouseDragged(const NSEvent& event);
    virtual void mouseUp(const NSEvent& event);
    virtual void rightMouseDown(const NSEvent& event);
    virtual void rightMouseDragged(const NSEvent& event);
    virtual void rightMouseUp(const NSEvent& event);
    virtual void otherMouseDown(const NSEvent& event);
    virtual void otherMouseDragged(const NSEvent& event);
    virtual void otherMouseUp(const NSEvent& event);
    virtual void mouseMoved(const NSEvent& event);
    virtual void mouseEntered(const NSEvent& event);
    virtual void mouseExited(const NSEvent& event);
    virtual void scrollWheel(const NSEvent& event);
    virtual void keyDown(const NSEvent& event);
    virtual void keyUp(const NSEvent& event);
    virtual void flagsChanged(const NSEvent& event);

    // Calls the member for the event's type (mouseDown for a left press, keyDown for a key...).
    void dispatchEvent(const NSEvent& event);

    // What happens to a key-down that no responder took.
    virtual void noResponderFor(std::string_view eventSelector);

private:
    NSWeak<NSResponder> m_nextResponder;
};
