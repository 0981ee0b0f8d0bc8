/*
 * Holds the owner twice: the weak reference tells whether it still lives, and the typed pointer is
 * returned only then.
 */
#include "Platform/AppKit/NSTrackingArea.h"

#include "Platform/AppKit/NSResponder.h"

NSTrackingArea::NSTrackingArea(CGRect rect, NSTrackingAreaOptions options, NSResponder* owner,
                               std::optional<NSDictionary> userInfo)
    : m_rect(rect), m_options(options), m_owner(owner), m_ownerPointer(owner), m_userInfo(std::move(userInfo))
{
}

NSResponder* NSTrackingArea::owner() const
{
    return m_owner.get() ? m_ownerPointer : nullptr;
}
