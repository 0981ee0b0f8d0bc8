#include "Kadrix/Core/Sources/Drop window/DropWindowController.h"

#include "Kadrix/Core/Sources/Drop window/DropButton.h"
#include "Kadrix/Core/Sources/Drop window/DropView.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWindow+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "ui_DropWindow.h"

namespace {

DropWindowController*& sharedInstance()
{
    static DropWindowController* instance = nullptr;
    return instance;
}

void styleLabel(NSTextField& label, const std::string& text, CGFloat size, CGFloat gray)
{
    label.setEditable(false);
    label.setSelectable(false);
    label.setBezeled(false);
    label.setDrawsBackground(false);
    label.setAlignment(NSTextAlignment::Center);
    label.setTextColor(NSColor::colorWithWhite(gray, 1));
    label.setFont(QtBridge::toQFont("", size, QtBridge::pointDevice()));
    label.setStringValue(text);
}

} // namespace

DropWindowController& DropWindowController::sharedController()
{
    // Kept for the whole run, as the window's state (its place, the dash phase) is.
    if (!sharedInstance())
        new DropWindowController;
    return *sharedInstance();
}

bool DropWindowController::sharedControllerIsLoaded()
{
    return sharedInstance() != nullptr;
}

DropWindowController::DropWindowController()
{
    if (!sharedInstance())
        sharedInstance() = this;
}

DropWindowController::~DropWindowController()
{
    if (sharedInstance() == this)
        sharedInstance() = nullptr;
}

void DropWindowController::loadWindow()
{
    constexpr NSWindowStyleMask style =
        NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable;
    auto* window = new NSWindow(CGRectMake(0, 0, windowWidth, windowHeight), style);
    window->setTitle(local(MB, "DropWindow.Title"));
    setWindow(window);
    window->setDelegate(this);

    Ui::DropWindow form;
    form.setupUi(window->contentView());
    m_dropView = form.dropView;
    m_openButton = form.openButton;
    m_titleLabel = form.titleLabel;
    m_detailLabel = form.detailLabel;
    m_dropView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);

    styleLabel(*m_titleLabel, local(MB, "DropWindow.DropLabel"), 17, 0.25);
    styleLabel(*m_detailLabel, local(MB, "DropWindow.DetailLabel"), 11, 0.45);
    m_openButton->setTitle(local(MB, "DropWindow.OpenButton"));
    // No target: the application delegate answers along the responder chain.
    m_openButton->setAction("openDocument:");
    NSNib::awaken(window->contentView(), {this});
}

void DropWindowController::windowDidLoad()
{
    NSWindowController::windowDidLoad();
    NSWindow* window = this->window();
    window->setStyleMask(window->styleMask() | NSWindowStyleMaskFullSizeContentView);
    setVibrantLightAppearance(*window);
    // The material is drawn as active whether or not the window is key: the desktop has no
    // inactive state for it, so nothing more is needed.
    setContentViewAppearanceVibrantLight(*window);
    window->center();
}

bool DropWindowController::windowShouldClose(NSWindow* window)
{
    // Only a window on screen can be closed by its user.
    m_closedByUser = window && window->isVisible();
    return true;
}
