/*
 * Gives a sidebar item its title and up to three pictures, found by name through one look-up
 * function that all items share. Replacing that function affects later setImageNamed calls only;
 * images an item already holds stay.
 */
#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarItem.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/OAKit.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "Platform/AppKit/NSImage.h"

namespace {

CGImageRef resourceImage(const std::string& name)
{
    // An item may well lack one of its three pictures: a missing one is no news.
    const NSImageRef image = NSImage::existingImageNamed(name);
    if (!image)
        return nullptr;
    CGRect rect = CGRectMake(0, 0, image->size().width, image->size().height);
    return image->CGImageForProposedRect(&rect, NSScreens::scale());
}

SidebarItem::ImageLookup& lookup()
{
    // Built at first use, so an item made during static initialisation already finds the default
    // look-up.
    static SidebarItem::ImageLookup current = resourceImage;
    return current;
}

} // namespace

SidebarItem::SidebarItem() : m_title(local(*OAKit::bundle(), "SidebarItem.DefaultTitle")) {}

SidebarItem::SidebarItem(std::string title, const std::optional<std::string>& imageName) : m_title(std::move(title))
{
    // Inside the constructor this virtual call reaches SidebarItem's own version, not a subclass's
    // override.
    if (imageName)
        setImageNamed(*imageName);
}

void SidebarItem::setImageNamed(const std::string& name)
{
    const ImageLookup& find = lookup();
    setImageOn(find ? find(name + "-On") : nullptr);
    setImageMixed(find ? find(name + "-Mixed") : nullptr);
    setImageOff(find ? find(name + "-Off") : nullptr);
}

void SidebarItem::setImageLookup(ImageLookup lookupFunction)
{
    // An empty function brings the default look-up back.
    lookup() = lookupFunction ? std::move(lookupFunction) : ImageLookup(resourceImage);
}
