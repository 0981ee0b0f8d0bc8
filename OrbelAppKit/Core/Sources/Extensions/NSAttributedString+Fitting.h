#pragma once

#include "Platform/AppKit/NSAttributedString.h"

// One-line texts shortened with "..." until their drawn width fits a width. Each pass cuts the
// original text one character shorter (never the result of the pass before) and measures
// again. Shortening stops at three characters, where only the mark is left: a text still too
// wide then stays as that shortest form, and a text of fewer than three characters is never
// cut (there is nothing shorter to show that would still say something was cut).

bool isEmpty(const NSAttributedString& string);

NSMutableAttributedString stringByReducingAtStartToWidth(const NSAttributedString& string, CGFloat width);
NSMutableAttributedString stringByReducingAtMiddleToWidth(const NSAttributedString& string, CGFloat width);
NSMutableAttributedString stringByReducingAtEndToWidth(const NSAttributedString& string, CGFloat width);

// The whole text becomes `text`, with the attributes its first character had.
void replaceAllCharactersWithString(NSMutableAttributedString& string, const std::string& text);
void reduceAtStartToWidth(NSMutableAttributedString& string, CGFloat width);
void reduceAtMiddleToWidth(NSMutableAttributedString& string, CGFloat width);
void reduceAtEndToWidth(NSMutableAttributedString& string, CGFloat width);
