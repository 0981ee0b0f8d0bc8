/*
 * Builds a movie window in code, with the controls stacked under the picture in coordinates that
 * start at the bottom left. The constructor creates the views first, hands them to the controller,
 * awakens the form, then wires the buttons' actions and puts the controller in the responder
 * chain. Autoresizing masks give the extra height to the picture and keep the controls at the
 * bottom. The destructor takes the movie from the controller before either member goes.
 */
#include "tests/MovieViews/PlayerAreaWindow.h"

#include "OrbelAppKit/Core/Sources/Components/PlainViews/ColoredView.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSAppearance+Extension.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSTextField.h"

#include <QFont>
#include <QLineEdit>

namespace {

constexpr CGFloat kMargin = 12;
constexpr CGFloat kBarHeight = 40; // the transport bar
constexpr CGFloat kSlideBarHeight = 44; // the timeline
constexpr CGFloat kSliderHeight = 22;

// A height of 26 at y 7 centres the button in the 40 point bar (7 + 26 + 7). The width of 34 is
// repeated in the constructor's `next`, so the two must change together.
NSButton* transportButton(NSView* parent, CGFloat x, const char* toolTip)
{
    auto* button = new NSButton(CGRectMake(x, 7, 34, 26));
    button->setTitle("");
    button->setBordered(false);
    button->setToolTip(toolTip);
    button->setAutoresizingMask(NSViewMaxXMargin | NSViewMaxYMargin);
    parent->addSubview(button);
    return button;
}

} // namespace

PlayerAreaWindow::PlayerAreaWindow(CGSize pictureSize)
{
    // Comes to 40 + 44 + 22 + 8 = 114, so the default 960 by 540 picture gives a content view of
    // 960 by 654. The 8 leaves 4 points below the slider and 4 above it.
    const CGFloat controlsHeight = kBarHeight + kSlideBarHeight + kSliderHeight + 8;
    const CGSize size = CGSizeMake(pictureSize.width, pictureSize.height + controlsHeight);
    window = std::make_unique<MovieWindow>(CGRectMake(60, 60, size.width, size.height),
                                           NSWindowStyleMaskTitled | NSWindowStyleMaskClosable
                                               | NSWindowStyleMaskResizable | NSWindowStyleMaskMiniaturizable);
    window->setAppearance(NSAppearanceVibrantDark());
    auto* background = new ColoredView(CGRectMake(0, 0, size.width, size.height));
    background->setBackgroundColor(NSColor::colorWithWhite(0.13, 1));
    window->setContentView(background);

    auto* movieView = new MovieView(CGRectMake(0, controlsHeight, pictureSize.width, pictureSize.height));
    movieView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    background->addSubview(movieView);

    auto* slider =
        new MovieSlider(CGRectMake(kMargin, kBarHeight + kSlideBarHeight + 4, size.width - 2 * kMargin, kSliderHeight));
    slider->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
    background->addSubview(slider);

    auto* slideBar = new MovieSlideBar(CGRectMake(kMargin, kBarHeight, size.width - 2 * kMargin, kSlideBarHeight));
    slideBar->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
    background->addSubview(slideBar);

    CGFloat x = kMargin;
    // `x` is captured by reference, so the order of the calls is the order on screen: the first
    // three buttons start at 12, 48 and 84, and the gap of 16 moves the next group to 134.
    const auto next = [&](const char* toolTip, CGFloat gap = 2) {
        NSButton* button = transportButton(background, x, toolTip);
        x += 34 + gap;
        return button;
    };
    controller.setPreviousFrameButton(next("Previous frame"));
    controller.setPlayPauseButton(next("Play or pause"));
    controller.setNextFrameButton(next("Next frame", 16));
    controller.setBeginClipButton(next("Go to the clip's start"));
    controller.setEndClipButton(next("Go to the clip's end", 16));
    controller.setVolumeButton(next("Volume"));
    controller.setRateButton(next("Speed"));
    controller.setSettingsButton(next("Turn and mirror"));

    // At 960 wide the field starts at 816; its free left margin keeps it at the right edge. The
    // buttons end at 326, so the two stay apart from a width of 470.
    auto* time = new NSTextField(CGRectMake(size.width - kMargin - 132, 9, 132, 22));
    time->setBezeled(false);
    time->setDrawsBackground(false);
    time->setEditable(false);
    time->setSelectable(false);
    time->setAlignment(NSTextAlignment::Right);
    time->setAutoresizingMask(NSViewMinXMargin | NSViewMaxYMargin);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(15);
    time->qLineEdit()->setFont(font);
    background->addSubview(time);

    controller.setMovieView(movieView);
    controller.setMovieSlider(slider);
    controller.setMovieSlideBar(slideBar);
    controller.setTimeField(time);
    NSNib::awaken(background, {&controller});

    // The buttons' actions go to the controller; the controller follows the window.
    for (NSButton* button : {controller.playPauseButton(), controller.previousFrameButton(),
                             controller.nextFrameButton(), controller.beginClipButton(), controller.endClipButton(),
                             controller.volumeButton(), controller.rateButton(), controller.settingsButton()})
        button->setTarget(static_cast<NSResponder*>(&controller));
    controller.playPauseButton()->setAction("playPause:");
    controller.previousFrameButton()->setAction("seekToPreviousFrame:");
    controller.nextFrameButton()->setAction("seekToNextFrame:");
    controller.beginClipButton()->setAction("seekToClipStart:");
    controller.endClipButton()->setAction("seekToClipEnd:");
    controller.volumeButton()->setAction("showVolumePopover:");
    controller.rateButton()->setAction("showRatePopover:");
    controller.settingsButton()->setAction("showEditionPopover:");
    // The controller must take the window's old next responder before the window points to the
    // controller. In the other order it would become its own next responder and the chain would
    // loop.
    controller.setNextResponder(window->nextResponder());
    window->setNextResponder(&controller);
}

PlayerAreaWindow::~PlayerAreaWindow()
{
    // The body runs before the members are destroyed, so the movie is let go while the window and
    // its views still exist.
    controller.setMovie(nullptr);
}
