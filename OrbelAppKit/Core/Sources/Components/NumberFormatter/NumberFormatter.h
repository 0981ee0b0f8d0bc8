#pragma once

#include "Platform/AppKit/NSNumberFormatter.h"

// A number formatter that may read an empty field as a fixed default number instead of
// refusing it. Only the empty text is read so: a text of spaces goes to the platform's parsing.
class NumberFormatter : public NSNumberFormatter {
public:
    std::string className() const override { return "NumberFormatter"; }

    bool useDefaultValue() const { return m_useDefaultValue; }
    void setUseDefaultValue(bool use) { m_useDefaultValue = use; }
    double defaultValue() const { return m_defaultValue; }
    void setDefaultValue(double value) { m_defaultValue = value; }

    // The default number is given as it stands: the minimum and maximum do not apply to it.
    std::optional<NSObjectValue> getObjectValue(const std::string& text, std::string* error) const override;

    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

private:
    bool m_useDefaultValue = false;
    double m_defaultValue = 0;
};
