#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <functional>
#include <optional>
#include <string>

// One entry of a sidebar: a title (its button's tool tip) and an image for each state of its
// button: selected (on), hovered (mixed) and at rest (off).
class SidebarItem {
public:
    // Finds an image by name; null when there is none. The default is the platform's named
    // image look-up (the application's images, then the platform's own), drawn at the size the
    // screens show it at.
    using ImageLookup = std::function<CGImageRef(const std::string& name)>;

    // The library's default title, no images.
    SidebarItem();
    SidebarItem(std::string title, const std::optional<std::string>& imageName);
    virtual ~SidebarItem() = default;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const CGImageRef& imageOn() const { return m_imageOn; }
    void setImageOn(CGImageRef image) { m_imageOn = std::move(image); }
    const CGImageRef& imageMixed() const { return m_imageMixed; }
    void setImageMixed(CGImageRef image) { m_imageMixed = std::move(image); }
    const CGImageRef& imageOff() const { return m_imageOff; }
    void setImageOff(CGImageRef image) { m_imageOff = std::move(image); }

    // Loads name-On, name-Mixed and name-Off; a name that finds nothing leaves that image null.
    virtual void setImageNamed(const std::string& name);

    static void setImageLookup(ImageLookup lookup);

private:
    std::string m_title;
    CGImageRef m_imageOn;
    CGImageRef m_imageMixed;
    CGImageRef m_imageOff;
};
