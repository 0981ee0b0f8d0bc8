/*
 * Resolves the stateless shortcut objects to the shared instances they stand for. The defaults and
 * bundle operators go through two local accessors, so a dereference, a conversion and a subscript
 * all reach the same instance.
 */
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"

#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"

namespace {

const std::shared_ptr<NSUserDefaults>& standardDefaults()
{
    // Fetching inside the function, on first use, keeps the shortcuts independent of the order in
    // which globals of different source files are initialised.
    static const std::shared_ptr<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    return defaults;
}

const std::shared_ptr<NSBundle>& mainBundle()
{
    static const std::shared_ptr<NSBundle> bundle = NSBundle::mainBundle();
    return bundle;
}

} // namespace

NSUserDefaults& DefaultsShortcut::operator*() const
{
    return *standardDefaults();
}

DefaultsShortcut::operator std::shared_ptr<NSUserDefaults>() const
{
    return standardDefaults();
}

NSUserDefaultsProxy DefaultsShortcut::operator[](const std::string& key) const
{
    return NSUserDefaultsProxy(standardDefaults(), key);
}

const NSBundle& MainBundleShortcut::operator*() const
{
    return *mainBundle();
}

MainBundleShortcut::operator std::shared_ptr<NSBundle>() const
{
    return mainBundle();
}

NSNotificationCenter& NotificationCenterShortcut::operator*() const
{
    // Binds to the centre itself and holds no owner here.
    static NSNotificationCenter& center = *NSNotificationCenter::defaultCenter();
    return center;
}
