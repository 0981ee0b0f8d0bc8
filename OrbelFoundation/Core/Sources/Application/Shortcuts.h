#pragma once

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include <memory>
#include <string>

class NSUserDefaultsProxy;

// The process-wide shortcuts. Each names one shared instance, made on its first use (once,
// also when threads race for it) and kept for the whole run:
//
//     Defaults["TimeLapseInterval"].doubleValue()   the standard user defaults
//     local(MB, "Document.ExportAsImage.PromptTitle") the main bundle
//     NC->postNotificationName(...)                  the default notification centre
//
// Each converts to a reference to (and a shared pointer of) what it names, so that the
// extension functions take it as their receiver: setup(Defaults), name(MB).

struct DefaultsShortcut {
    NSUserDefaults& operator*() const;
    NSUserDefaults* operator->() const { return &**this; }
    operator NSUserDefaults&() const { return **this; }
    operator std::shared_ptr<NSUserDefaults>() const;
    // The proxy of one key (the user-defaults subscript).
    NSUserDefaultsProxy operator[](const std::string& key) const;
};

struct MainBundleShortcut {
    const NSBundle& operator*() const;
    const NSBundle* operator->() const { return &**this; }
    operator const NSBundle&() const { return **this; }
    operator std::shared_ptr<NSBundle>() const;
};

struct NotificationCenterShortcut {
    NSNotificationCenter& operator*() const;
    NSNotificationCenter* operator->() const { return &**this; }
    operator NSNotificationCenter&() const { return **this; }
};

inline constexpr DefaultsShortcut Defaults{};
inline constexpr MainBundleShortcut MB{};
inline constexpr NotificationCenterShortcut NC{};
