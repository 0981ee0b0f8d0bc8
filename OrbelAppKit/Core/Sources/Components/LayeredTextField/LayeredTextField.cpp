/*
 * Keeps the full string and its attributes in the view and derives the shown text from them.
 * Changes of text, attributes and frame all end in refreshFieldContent, which styles the string,
 * shortens it to the present width and hands it to the text layer. The frame reaches it through a
 * notification that the setup subscribes to and the destructor cancels.
 */
#include "OrbelAppKit/Core/Sources/Components/LayeredTextField/LayeredTextField.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSAttributedString+Fitting.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelGraphics/Drawing/CATransaction+Animation.h"
#include "Platform/Foundation/NSNotificationCenter.h"

LayeredTextField::LayeredTextField(QWidget* parent) : NSView(parent) {}

LayeredTextField::LayeredTextField(CGRect frame) : NSView(frame)
{
    layeredTextFieldSetup();
}

LayeredTextField::~LayeredTextField()
{
    // The centre was given a plain pointer to this view, so the subscription must end before the
    // view does.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void LayeredTextField::awakeFromNib()
{
    NSView::awakeFromNib();
    layeredTextFieldSetup();
}

NSAttributeDictionary LayeredTextField::defaultAttributes()
{
    return NSTextAttributes(std::nullopt, 13.0, NSColor::blackColor(), NSTextAlignment::Left).dictionary();
}

void LayeredTextField::layeredTextFieldSetup()
{
    // An existing text layer means that the setup has run. A second call would otherwise replace
    // the layer and subscribe to the frame notification twice.
    if (textLayer())
        return;
    setWantsLayer(true);
    auto text = std::make_shared<CATextLayer>();
    setLayer(text);
    text->setContentsScale(NSScreens::scale());
    setAttributes(defaultAttributes());
    // Without this the view need not post the notification subscribed to below. The last argument
    // of addObserver limits the subscription to this view's own frame.
    setPostsFrameChangedNotifications(true);
    NSNotificationCenter::defaultCenter()->addObserver(this, &LayeredTextField::viewFrameDidChange,
                                                       std::string(NSViewFrameDidChangeNotification), this);
}

void LayeredTextField::setString(std::string string)
{
    m_string = std::move(string);
    refreshFieldContent();
}

void LayeredTextField::setAttributes(std::optional<NSAttributeDictionary> attributes)
{
    m_attributes = std::move(attributes);
    refreshFieldContent();
}

std::string LayeredTextField::alignmentMode() const
{
    const auto text = textLayer();
    return text ? text->alignmentMode() : std::string();
}

void LayeredTextField::setAlignmentMode(const std::string& mode)
{
    if (const auto text = textLayer())
        text->setAlignmentMode(mode);
}

void LayeredTextField::refreshFieldContent()
{
    const auto text = textLayer();
    if (!text)
        return;
    // Starts again from the full string, never from the text last shown, so a field that was
    // narrowed and then widened gets its cut words back. Absent attributes count as an empty
    // dictionary.
    NSMutableAttributedString shown(m_string, m_attributes.value_or(NSAttributeDictionary()));
    reduceAtEndToWidth(shown, bounds().size.width);
    const CFAttributedStringRef flat = shown.flattened();
    // A text layer may animate a change of its string by itself, which would make the text fade at
    // each step of a resize.
    CATransactions::disableAnimation([&] { text->setAttributedString(flat); });
}

void LayeredTextField::viewFrameDidChange(const NSNotification&)
{
    refreshFieldContent();
}
