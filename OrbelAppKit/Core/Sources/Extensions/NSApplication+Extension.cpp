/*
 * Collects the document file extensions from the main bundle's information dictionary, skipping
 * entries of the wrong shape so that one malformed type does not hide the others. A missing bundle
 * or type list gives an empty result.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSApplication+Extension.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "Platform/Foundation/NSBundle.h"

std::vector<std::string> supportedFileExtensions()
{
    std::vector<std::string> extensions;
    const auto bundle = NSBundle::mainBundle();
    if (!bundle)
        return extensions;
    const NSDictionary& info = bundle->infoDictionary();
    const auto types = info.find(BundleDocumentTypesKey);
    if (types == info.end() || !types->second.array())
        return extensions;
    for (const NSObjectValue& type : *types->second.array()) {
        const NSDictionary* dictionary = type.dictionary();
        if (!dictionary)
            continue;
        const auto list = dictionary->find(BundleTypeExtensionsKey);
        if (list == dictionary->end() || !list->second.array())
            continue;
        // A list with anything but strings in it is not a list of strings: it adds nothing.
        std::vector<std::string> strings;
        bool allStrings = true;
        for (const NSObjectValue& item : *list->second.array()) {
            if (const std::string* text = item.string())
                strings.push_back(*text);
            else
                allStrings = false;
        }
        // The strings are gathered apart first, so a bad list leaves no partial trace: the lists
        // (txt, md), (png, 5), (txt) give txt, md, txt.
        if (allStrings)
            extensions.insert(extensions.end(), strings.begin(), strings.end());
    }
    return extensions;
}
