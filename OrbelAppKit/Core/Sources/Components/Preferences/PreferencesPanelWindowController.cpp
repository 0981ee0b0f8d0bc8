/*
 * Runs a window that shows one preferences panel at a time. finishSetup fills the panel list once,
 * then reloadAll builds the toolbar, activates the first panel and marks it selected. The toolbar
 * asks this controller, as its delegate, for identifiers and items; a click comes back through one
 * of the two registered actions, which find the panel and pass it to activatePanel. That swaps the
 * content view and moves the window to the panel's size. The panel list drives all of this, so a
 * change to it needs another reloadAll.
 */
#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindowController.h"

#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindow.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSFont+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSSegmentedControl+Extension.h"
#include "Platform/AppKit/NSAnimationContext.h"
#include "Platform/AppKit/NSToolbarItem.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/QtBridge.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

// The measure of a title in the regular control font.
CGSize titleSize(const std::string& title)
{
    // The segmented control is set to the regular size too, so its titles are measured in the font
    // that size uses.
    const NSFontRef font = NSFontSystemFontForRegularControlSize();
    const QFontMetricsF metrics(QtBridge::toQFont(font->name(), font->size(), QtBridge::pointDevice()));
    return CGSizeMake(metrics.horizontalAdvance(QString::fromStdString(title)), metrics.height());
}

} // namespace

PreferencesSegmentMetrics PreferencesSegmentMetrics::forTitleSizes(const std::vector<CGSize>& titleSizes)
{
    // The padding alone is the minimum, so an empty list gives a segment width of 42 and a control
    // of 1 by 12.
    CGFloat width = 42;
    CGFloat height = 12;
    for (const CGSize& size : titleSizes) {
        width = std::max(width, size.width + 42);
        height = std::max(height, size.height + 12);
    }
    // All segments share the widest title's width, with one point more per segment and one over.
    // Titles of 60 by 16 and 30 by 16 give segments of 102 and a control of 207 by 28.
    const auto count = CGFloat(titleSizes.size());
    return {width, CGSizeMake(count * width + (count + 1), height)};
}

// With y growing upwards, the origin drops by the added height to hold the top edge. Going from
// content of 420 by 400 to a panel of 520 by 300, a window at (100, 200) sized 420 by 422 moves to
// (50, 300) sized 520 by 322: the top stays at 622 and the centre at 310.
CGRect preferencesWindowFrameForPanel(CGRect windowFrame, CGSize contentSize, CGSize panelSize)
{
    const CGFloat dw = panelSize.width - contentSize.width;
    const CGFloat dh = panelSize.height - contentSize.height;
    return CGRectMake(windowFrame.origin.x - 0.5 * dw, windowFrame.origin.y - dh, windowFrame.size.width + dw,
                      windowFrame.size.height + dh);
}

PreferencesPanelWindowController::PreferencesPanelWindowController()
    : PreferencesPanelWindowController(new PreferencesPanelWindow)
{
}

PreferencesPanelWindowController::PreferencesPanelWindowController(NSWindow* window) : NSWindowController(window)
{
    // These names must match the strings given to setAction on the control and the items, or
    // clicks find no method.
    registerAction("segmentedControlAction:", &PreferencesPanelWindowController::segmentedControlAction);
    registerAction("toolbarItemAction:", &PreferencesPanelWindowController::toolbarItemAction);
}

PreferencesPanelWindowController::~PreferencesPanelWindowController()
{
    if (NSWindow* window = this->window()) {
        // Panels own their views: they leave the window before it goes.
        if (m_activatedPanel && window->contentView() == m_activatedPanel->view())
            window->setContentView(nullptr);
        window->setToolbar(nullptr);
    }
    // Toolbars hand item views back to their owners when they go; this control is ours.
    m_toolbar.reset();
    // The guarded pointer is null if the control is already gone, and deleting null does nothing.
    delete m_segmentedControl.data();
}

void PreferencesPanelWindowController::finishSetup()
{
    if (m_setUp)
        return;
    // Set before the steps run, so that a call made from within them returns at once instead of
    // starting over.
    m_setUp = true;
    setupInitialPanels();
    reloadAll();
    // Centring comes last because reloadAll changes the window's size to fit the first panel.
    if (NSWindow* window = this->window())
        window->center();
}

void PreferencesPanelWindowController::showWindow(NSObject* sender)
{
    finishSetup();
    NSWindowController::showWindow(sender);
}

void PreferencesPanelWindowController::reloadToolbar()
{
    NSWindow* window = this->window();
    if (!window)
        return;
    // A single panel leaves nothing to switch, so the toolbar goes unless the flag asks for it.
    if (panels.empty() || (panels.size() == 1 && !showToolbarWithSinglePanel)) {
        window->setToolbar(nullptr);
        window->setToolbarView(nullptr);
        m_toolbar.reset();
        return;
    }
    auto toolbar = std::make_unique<NSToolbar>(std::string(PreferencesPanelToolbarIdentifier));
    toolbar->setAllowsUserCustomization(false);
    toolbar->setAutosavesConfiguration(false);
    toolbar->setShowsBaselineSeparator(false);
    toolbar->setDisplayMode(showToolbarItemsAsSegmentedControl ? NSToolbarDisplayMode::IconOnly
                                                               : NSToolbarDisplayMode::IconAndLabel);
    // The delegate is set before the toolbar joins the window, since the items come from its
    // callbacks.
    toolbar->setDelegate(this);
    toolbar->setWindow(window);
    // The earlier toolbar is destroyed only here, after the new one has been given the window.
    m_toolbar = std::move(toolbar);
}

void PreferencesPanelWindowController::reloadAll()
{
    reloadToolbar();
    if (panels.empty())
        return;
    // Does nothing if the first panel is active already; the selection below is set either way.
    activatePanel(panels.front(), false);
    if (showToolbarItemsAsSegmentedControl) {
        // The control exists only once the toolbar has asked for its item, so it can be null here.
        if (m_segmentedControl)
            m_segmentedControl->setSelectedSegment(0);
    } else if (m_toolbar) {
        m_toolbar->setSelectedItemIdentifier(panels.front()->preferenceIdentifier());
    }
}

// Gives the first match, so panels need distinct identifiers to be reachable from the toolbar;
// null means no panel has it.
std::shared_ptr<PreferencesPanelType>
PreferencesPanelWindowController::panelForIdentifier(const std::string& identifier) const
{
    const auto found = std::find_if(panels.begin(), panels.end(),
                                    [&](const auto& panel) { return panel->preferenceIdentifier() == identifier; });
    return found == panels.end() ? nullptr : *found;
}

void PreferencesPanelWindowController::activatePanel(const std::shared_ptr<PreferencesPanelType>& panel, bool animate)
{
    NSWindow* window = this->window();
    if (!window || !panel || panel == m_activatedPanel)
        return;
    NSView* view = panel->view();
    if (!view)
        return;
    const CGSize contentSize = window->contentView() ? window->contentView()->frame().size : CGSizeMake(0, 0);
    // Worked out before the swap, while the window still has its old content and the panel's view
    // its own size. A window without content counts as 0 by 0.
    const CGRect newFrame = preferencesWindowFrameForPanel(window->frame(), contentSize, view->frame().size);

    // The panel owns its view and may show it again, so the view must outlive its replacement by
    // the next panel.
    view->setKeptWhenRemoved(true);
    // Made transparent before it enters the window, so that it does not show at full strength
    // before the fade.
    view->setAlphaValue(0);
    window->setContentView(view);
    view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);

    const CGRect oldFrame = window->frame();
    std::weak_ptr<char> alive = m_life;
    NSAnimationContext::runAnimationGroup(
        [&](NSAnimationContext& context) {
            context.setDuration(animate ? 0.25 : 0);
            context.setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
            QPointer<NSWindow> target(window);
            QPointer<NSView> fading(view);
            // Captured by value, as the block can run after this method has returned; the guarded
            // pointers let it skip a window or view that is gone.
            NSAnimationContext::animate([=](double progress) {
                if (target) {
                    // Linear between the two frames: a width going from 420 to 520 is 470 at
                    // progress 0.5 and exactly 520 at 1.
                    const auto mix = [&](CGFloat from, CGFloat to) { return from + (to - from) * progress; };
                    target->setFrame(CGRectMake(mix(oldFrame.origin.x, newFrame.origin.x),
                                                mix(oldFrame.origin.y, newFrame.origin.y),
                                                mix(oldFrame.size.width, newFrame.size.width),
                                                mix(oldFrame.size.height, newFrame.size.height)),
                                     true);
                }
                if (fading)
                    fading->setAlphaValue(progress);
            });
        },
        [this, alive, panel] {
            // An animated switch records its panel only on completion. The weak token tells
            // whether the controller still exists by then; without it, this could write to a
            // destroyed object.
            if (!alive.expired())
                m_activatedPanel = panel;
        });
    // A switch without animation is complete at once, as far as anything reading it can tell.
    if (!animate)
        m_activatedPanel = panel;
}

void PreferencesPanelWindowController::segmentedControlAction(NSObject* sender)
{
    auto* control = dynamic_cast<NSSegmentedControl*>(sender);
    if (!control)
        return;
    const NSInteger selected = control->selectedSegment();
    // No selection (-1) or a stale index never reaches the panel list.
    if (selected < 0 || std::size_t(selected) >= panels.size())
        return;
    activatePanel(panels[std::size_t(selected)], true);
}

void PreferencesPanelWindowController::toolbarItemAction(NSObject* sender)
{
    auto* item = dynamic_cast<NSToolbarItem*>(sender);
    if (!item)
        return;
    if (auto panel = panelForIdentifier(item->itemIdentifier()))
        activatePanel(panel, true);
}

NSSegmentedControl* PreferencesPanelWindowController::createToolbarSegmentedControl()
{
    std::vector<CGSize> sizes;
    for (const auto& panel : panels)
        sizes.push_back(titleSize(panel->preferenceTitle()));
    const PreferencesSegmentMetrics metrics = PreferencesSegmentMetrics::forTitleSizes(sizes);
    auto* control = new NSSegmentedControl(CGRectMake(0, 0, metrics.controlSize.width, metrics.controlSize.height));
    control->setSegmentCount(NSInteger(panels.size()));
    control->setTarget(this);
    control->setAction("segmentedControlAction:");
    segmentedCell(*control)->setControlSize(NSControlSize::Regular);
    segmentedCell(*control)->setTrackingMode(NSSegmentSwitchTracking::SelectOne);
    // Segment i stands for panels[i]; segmentedControlAction relies on this order to turn the
    // selection back into a panel.
    for (std::size_t i = 0; i < panels.size(); ++i) {
        control->setLabel(panels[i]->preferenceTitle(), NSInteger(i));
        control->setWidth(metrics.segmentWidth, NSInteger(i));
        control->setTag(NSInteger(i), NSInteger(i));
    }
    // A toolbar lays its widgets out by their size hints: the control keeps the size it was made with.
    control->setFixedSize(int(std::ceil(metrics.controlSize.width)), int(std::ceil(metrics.controlSize.height)));
    return control;
}

std::shared_ptr<NSToolbarItem>
PreferencesPanelWindowController::toolbarItemForItemIdentifier(NSToolbar*, const std::string& identifier, bool)
{
    if (identifier == PreferencesPanelSegmentedControlIdentifier) {
        auto item = std::make_shared<NSToolbarItem>(identifier);
        // Remembered so that reloadAll can set the selection and the destructor can delete the
        // control.
        m_segmentedControl = createToolbarSegmentedControl();
        item->setView(m_segmentedControl.data());
        return item;
    }
    const auto panel = panelForIdentifier(identifier);
    if (!panel)
        return nullptr;
    auto item = std::make_shared<NSToolbarItem>(identifier);
    item->setLabel(panel->preferenceTitle());
    item->setPaletteLabel(panel->preferenceTitle());
    if (const NSImageRef icon = panel->preferenceIcon()) {
        CGRect proposed = CGRectZero;
        item->setImage(icon->CGImageForProposedRect(&proposed, 2));
    }
    item->setToolTip(panel->preferenceToolTip());
    item->setTarget(this);
    item->setAction("toolbarItemAction:");
    return item;
}

std::vector<std::string> PreferencesPanelWindowController::toolbarDefaultItemIdentifiers(NSToolbar*)
{
    // Flexible spaces on both sides keep the control in the middle; centerToolbarItems has no
    // effect in this mode.
    if (showToolbarItemsAsSegmentedControl)
        return {NSToolbarFlexibleSpaceItemIdentifier, std::string(PreferencesPanelSegmentedControlIdentifier),
                NSToolbarFlexibleSpaceItemIdentifier};
    std::vector<std::string> identifiers;
    if (centerToolbarItems)
        identifiers.push_back(NSToolbarFlexibleSpaceItemIdentifier);
    for (const auto& panel : panels)
        identifiers.push_back(panel->preferenceIdentifier());
    if (centerToolbarItems)
        identifiers.push_back(NSToolbarFlexibleSpaceItemIdentifier);
    return identifiers;
}

std::vector<std::string> PreferencesPanelWindowController::toolbarAllowedItemIdentifiers(NSToolbar* toolbar)
{
    return toolbarDefaultItemIdentifiers(toolbar);
}

std::vector<std::string> PreferencesPanelWindowController::toolbarSelectableItemIdentifiers(NSToolbar* toolbar)
{
    // Panel items have to be selectable for the selection reloadAll sets to show.
    return toolbarDefaultItemIdentifiers(toolbar);
}
