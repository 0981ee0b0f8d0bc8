#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

enum CTTextAlignment : std::uint8_t {
    kCTTextAlignmentLeft = 0,
    kCTTextAlignmentRight = 1,
    kCTTextAlignmentCenter = 2,
    kCTTextAlignmentJustified = 3,
    kCTTextAlignmentNatural = 4,
};

enum CTParagraphStyleSpecifier : std::uint32_t {
    kCTParagraphStyleSpecifierAlignment = 0,
};

// One setting: `valueSize` bytes at `value` (one byte, a CTTextAlignment, for the alignment).
struct CTParagraphStyleSetting {
    CTParagraphStyleSpecifier spec;
    std::size_t valueSize;
    const void* value;
};

// Paragraph settings; only the alignment is kept.
class CTParagraphStyle {
public:
    CTTextAlignment alignment = kCTTextAlignmentNatural;
};

using CTParagraphStyleRef = std::shared_ptr<const CTParagraphStyle>;

// Settings of another specifier, of a wrong value size or with an unknown alignment are
// ignored; only valueSize bytes of each value are read.
CTParagraphStyleRef CTParagraphStyleCreate(std::span<const CTParagraphStyleSetting> settings);
// Copies the value of a setting into the buffer; false for an unknown specifier or a buffer of
// another size.
bool CTParagraphStyleGetValueForSpecifier(const CTParagraphStyleRef& style, CTParagraphStyleSpecifier spec,
                                          std::size_t valueBufferSize, void* valueBuffer);
