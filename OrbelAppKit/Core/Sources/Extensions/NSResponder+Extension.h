#pragma once

#include "Platform/AppKit/NSResponder.h"

#include <ostream>

// Puts `responder` directly after `receiver` in the responder chain: the responder's next
// responder becomes the receiver's current one, then the receiver's next becomes the responder.
void insertNextResponder(NSResponder& receiver, NSResponder* responder);

// Prints "Responder chain :" and then one line "- <description>" per responder, from the
// receiver along nextResponder, to standard output (or the given stream).
void inspectResponderChain(const NSResponder& receiver);
void inspectResponderChain(const NSResponder& receiver, std::ostream& output);
