/*
 * Builds windows, ends text editing, and swaps content views or appearances. The content view
 * helpers all end in replaceContentView, which moves the old subviews over before it installs the
 * new view. The appearance setters touch only the window's own appearance and leave its content
 * view alone.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSWindow+Extension.h"

#include "Platform/AppKit/NSView.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSAppearance+Extension.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "Platform/AppKit/NSScreen.h"

NSWindow* NSWindowMake(CGRect contentRect, NSWindowStyleMask styleMask)
{
    return new NSWindow(contentRect, styleMask, NSBackingStoreType::Buffered, false);
}

NSWindow* NSWindowMakeWithTitle(const std::string& title, CGSize size)
{
    CGPoint origin = CGPointZero;
    if (const auto screen = NSScreen::mainScreen()) {
        const CGSize screenSize = screen->frame().size;
        // A 1440 by 900 screen and an 800 by 600 size give (320, 150); a size larger than the
        // screen gives a negative origin.
        origin = CGPointMake((screenSize.width - size.width) * 0.5, (screenSize.height - size.height) * 0.5);
    }
    NSWindow* window = NSWindowMake({origin, size}, NSWindowDefaultStyleMask);
    window->setTitle(title);
    return window;
}

bool endEditing(NSWindow& window)
{
    // Read before the window takes over as first responder, since the former one could not be
    // asked for afterwards.
    NSResponder* remembered = window.firstResponder();
    const bool accepted = window.makeFirstResponder(&window);
    if (accepted && remembered != &window)
        window.makeFirstResponder(remembered);
    return accepted;
}

void forceEndEditing(NSWindow& window)
{
    window.endEditingFor(nullptr);
}

// The view must not be null when the old content view has subviews to move.
void replaceContentView(NSWindow& window, NSView* view)
{
    if (NSView* old = window.contentView()) {
        // A copy: each move takes the view out of the old list.
        const std::vector<NSView*> subviews = old->subviews();
        for (NSView* subview : subviews)
            view->addSubview(subview);
    }
    // Installed last, so that the subviews have already left the old content view when it is
    // replaced.
    window.setContentView(view);
}

void setContentViewAppearance(NSWindow& window, NSVisualEffectMaterial material)
{
    auto* view = new NSVisualEffectView(rectWithZeroOrigin(window.frame()));
    view->setMaterial(material);
    replaceContentView(window, view);
}

void setContentViewAppearanceVibrantDark(NSWindow& window)
{
    setContentViewAppearance(window, NSVisualEffectMaterial::Dark);
}

void setContentViewAppearanceVibrantLight(NSWindow& window)
{
    setContentViewAppearance(window, NSVisualEffectMaterial::Light);
}

void setVibrantDarkAppearance(NSWindow& window)
{
    window.setAppearance(NSAppearanceVibrantDark());
}

void setVibrantLightAppearance(NSWindow& window)
{
    window.setAppearance(NSAppearanceVibrantLight());
}

void setAquaAppearance(NSWindow& window)
{
    window.setAppearance(NSAppearanceAqua());
}
