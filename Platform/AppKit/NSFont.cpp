/*
 * Makes fonts through CTFontCreateWithName, checking first that a requested family can be found,
 * and gives the system font's size for each control size.
 */
#include "Platform/AppKit/NSFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

#include <array>

NSFontRef NSFontWithName(const std::string& name, CGFloat size)
{
    if (name.empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    // The style after the last hyphen picks a face; the family is what must be installed.
    const auto hyphen = name.rfind('-');
    // "Helvetica-Bold" is looked up as "Helvetica"; the full name still goes to
    // CTFontCreateWithName, so the style is not lost.
    const QString family = QString::fromStdString(hyphen == std::string::npos ? name : name.substr(0, hyphen));
    static const std::array<const char*, 5> mapped = {"Helvetica", "HelveticaNeue", "Arial", "Times", "Courier"};
    bool known = false;
    for (const char* alias : mapped)
        known = known || family.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0;
    // Families are compared with and without their spaces, ignoring case: the installed "DejaVu
    // Sans" answers both "DejaVu Sans" and "DejaVuSans-Bold".
    if (!known) {
        for (const QString& installed : QFontDatabase::families())
            known = known || installed.compare(family, Qt::CaseInsensitive) == 0
                || QString(installed).remove(' ').compare(family, Qt::CaseInsensitive) == 0;
    }
    if (!known)
        return nullptr;
    return CTFontCreateWithName(name, size, nullptr);
}

NSFontRef NSSystemFontOfSize(CGFloat size)
{
    return CTFontCreateWithName(NSSystemFontName, size, nullptr);
}

CGFloat NSFontSystemFontSizeForControlSize(NSControlSize controlSize)
{
    switch (controlSize) {
    case NSControlSize::Small: return 11;
    case NSControlSize::Mini: return 9;
    case NSControlSize::Regular: break;
    }
    return 13;
}
