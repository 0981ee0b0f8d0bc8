/*
 * Represents a moment as one double, counted in seconds from the reference date. The factories
 * turn other starting points into that count, so comparing or subtracting two dates needs no
 * conversion.
 */
#pragma once

#include <compare>

using NSTimeInterval = double;

// A moment, as seconds since the reference date 2001-01-01 00:00:00 UTC.
class NSDate {
public:
    NSDate() = default; // the reference date itself
    static NSDate date(); // now
    static NSDate dateWithTimeIntervalSinceNow(NSTimeInterval seconds);
    static NSDate dateWithTimeIntervalSinceReferenceDate(NSTimeInterval seconds) { return NSDate(seconds); }
    static NSDate dateWithTimeIntervalSince1970(NSTimeInterval seconds);
    static NSDate distantFuture();
    static NSDate distantPast();

    NSTimeInterval timeIntervalSinceReferenceDate() const { return m_seconds; }
    NSTimeInterval timeIntervalSince1970() const;
    NSTimeInterval timeIntervalSinceNow() const;
    // Positive when this date is the later one: 100 against 40 gives 60.
    NSTimeInterval timeIntervalSinceDate(const NSDate& other) const { return m_seconds - other.m_seconds; }
    NSDate dateByAddingTimeInterval(NSTimeInterval seconds) const { return NSDate(m_seconds + seconds); }

    friend bool operator==(const NSDate&, const NSDate&) = default;
    // The order is partial because the field is a double: a NaN date is neither before, after nor
    // equal to another.
    friend auto operator<=>(const NSDate&, const NSDate&) = default;

    // Seconds between 1970-01-01 and the reference date.
    static constexpr NSTimeInterval timeIntervalBetween1970AndReferenceDate = 978307200.0;

private:
    // Private and explicit, so that outside code has to name the starting point its seconds count
    // from.
    explicit NSDate(NSTimeInterval seconds) : m_seconds(seconds) {}
    NSTimeInterval m_seconds = 0;
};
