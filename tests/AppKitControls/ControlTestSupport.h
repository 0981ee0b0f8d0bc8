#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSView.h"

#include <QApplication>
#include <QMouseEvent>

#include <functional>
#include <string>
#include <vector>

namespace ControlTest {

// A responder that performs the actions it is given and records every call.
class ActionRecorder : public NSResponder {
public:
    struct Call {
        std::string action;
        NSObject* sender;
    };

    void handle(const std::string& action, std::function<void(NSObject*)> also = {})
    {
        registerAction(action, [this, action, also](NSObject* sender) {
            calls.push_back({action, sender});
            if (also)
                also(sender);
        });
    }
    std::size_t count(const std::string& action) const
    {
        std::size_t n = 0;
        for (const auto& call : calls)
            n += call.action == action ? 1 : 0;
        return n;
    }

    std::vector<Call> calls;
};

// Sends a Qt mouse event to the widget under a point of the view's y-up coordinates, as the
// window system would: the view's Qt conversion is what is under test.
inline void sendMouse(NSView& view, QEvent::Type type, CGPoint point, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local = view.qtPointFromBounds(point);
    QWidget* target = view.childAt(local.toPoint());
    if (!target || target->testAttribute(Qt::WA_TransparentForMouseEvents))
        target = &view;
    const QPointF inTarget = target->mapFrom(&view, local);
    QMouseEvent event(type, inTarget, target->mapToGlobal(inTarget), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void press(NSView& view, CGPoint point)
{
    sendMouse(view, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
}
inline void drag(NSView& view, CGPoint point)
{
    sendMouse(view, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
}
inline void release(NSView& view, CGPoint point)
{
    sendMouse(view, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

} // namespace ControlTest
