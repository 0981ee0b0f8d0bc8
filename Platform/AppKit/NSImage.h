#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSURL.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSImage;
using NSImageRef = std::shared_ptr<NSImage>;

// Porter-Duff operations a fill into an image may use.
enum class NSCompositingOperation : unsigned { Copy = 1, SourceOver = 2, SourceAtop = 5 };

// A picture with a size in points, drawn at whatever scale a screen asks for. A named image is
// a vector drawing (sharp at 1x and 2x); an image made from a bitmap keeps that bitmap.
// Fills recorded into an image (lockFocus ... unlockFocus) are replayed on every rendering, so
// a tinted vector image stays sharp too. Main thread only, like every interface object.
class NSImage {
public:
    // The platform's image of that name (".svg" resources under ":/Platform/Images", then
    // ":/<name>.svg" and ":/<name>.png" of the application). A name that is not there is no
    // reason to stop: one console line and an empty image of zero size.
    static NSImageRef imageNamed(const std::string& name);
    // The same look-up for a name that may well be missing: nullptr then, and nothing printed.
    static NSImageRef existingImageNamed(const std::string& name);
    // A zero size means the image's pixel size, one point per pixel.
    static NSImageRef imageWithCGImage(CGImageRef image, CGSize size);
    // The image in a file or an embedded resource: an SVG drawing (".svg") or a bitmap Qt reads;
    // nullptr when there is none or it cannot be read. A name ending in "Template" makes a
    // template image, as for named images.
    static NSImageRef imageWithContentsOfURL(const NSURL& url);

    CGSize size() const { return m_size; }
    void setSize(CGSize size) { m_size = size; }
    const std::string& name() const { return m_name; }
    // Black-and-alpha drawings meant to be tinted by whoever shows them.
    bool isTemplate() const { return m_template; }
    void setTemplate(bool isTemplate) { m_template = isTemplate; }
    bool isValid() const { return m_size.width > 0 && m_size.height > 0 && (m_bitmap || !m_vector.empty()); }

    NSImageRef copy() const;

    // The image drawn into `rect` points at `scale` pixels per point; the rectangle is updated
    // to the image's rectangle when empty. nullptr when there is nothing to render.
    CGImageRef CGImageForProposedRect(CGRect* rect, CGFloat scale = 1) const;

    // Fills `rect` (points, y up) with `color` under `operation` into the focused image.
    void lockFocus() { m_focused = true; }
    void fillRect(CGRect rect, const NSColorRef& color, NSCompositingOperation operation);
    void unlockFocus() { m_focused = false; }

private:
    struct Fill {
        CGRect rect;
        NSColorRef color;
        NSCompositingOperation operation;
    };

    NSImage() = default;

    std::string m_name;
    CGSize m_size{};
    bool m_template = false;
    bool m_focused = false;
    std::vector<char> m_vector; // SVG document
    CGImageRef m_bitmap;
    std::vector<Fill> m_fills;
};
