#pragma once

#include "Platform/AppKit/NSView.h"

// Moves the frame so that its centre is the point; the size stays.
void setFrameCenter(NSView& view, CGPoint center);
// The subview takes the view's bounds, follows its size, and goes on top of the others.
void addFilledSubView(NSView& view, NSView* subview);
// Removes every subview, then adds this one filling the view.
void setFilledSubview(NSView& view, NSView* subview);
// Removes the subviews from the last to the first.
void removeAllSubviews(NSView& view);
// Marks the view as needing display on a later turn of the main queue; from any thread.
void asyncNeedsDiplay(NSView& view);
// The view's appearance: vibrant dark, vibrant light or the standard one; none when the
// platform has no appearance of that name (the view then follows its superview's).
void setVibrantDarkAppearance(NSView& view);
void setVibrantLightAppearance(NSView& view);
void setAquaAppearance(NSView& view);
