#pragma once

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/QuartzCore/CATextLayer.h"

#include <memory>
#include <optional>
#include <string>

class NSNotification;

// One line of attributed text drawn by a text layer, cut at its end with "..." to fit the
// view's width after every change of the text, of its attributes and of the frame; the full
// text stays stored. Changes of the shown text never animate.
//
// Made in code the field is set up at once; loaded from an interface file, in awakeFromNib.
// Before the setup the field has no text layer: writes are stored and shown by the setup.
class LayeredTextField : public NSView {
public:
    explicit LayeredTextField(QWidget* parent = nullptr);
    explicit LayeredTextField(CGRect frame);
    ~LayeredTextField() override;

    std::string className() const override { return "LayeredTextField"; }

    void awakeFromNib() override;

    const std::string& string() const { return m_string; }
    void setString(std::string string);
    const std::optional<NSAttributeDictionary>& attributes() const { return m_attributes; }
    void setAttributes(std::optional<NSAttributeDictionary> attributes);
    // The text layer's alignment mode (kCAAlignment...); "" before the setup.
    std::string alignmentMode() const;
    void setAlignmentMode(const std::string& mode);

    // The text as shown now (possibly cut); null before the setup.
    std::shared_ptr<CATextLayer> textLayer() const { return std::dynamic_pointer_cast<CATextLayer>(layer()); }

    void refreshFieldContent();
    void viewFrameDidChange(const NSNotification& notification);

    // System font of 13 points, black, aligned left.
    static NSAttributeDictionary defaultAttributes();

private:
    void layeredTextFieldSetup();

    std::string m_string;
    std::optional<NSAttributeDictionary> m_attributes;
};
