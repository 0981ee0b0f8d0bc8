#pragma once

#include "Platform/AppKit/NSEvent.h"

#include <cstdint>

// The key codes the views compare with NSEvent::keyCode. Named keys are the keys so labelled;
// letters are the keys that produce them on the user's layout, so that Command-A selects all
// and Command-Q stays the quit key on every keyboard (AZERTY included).
struct NSEventKeyCode {
    static constexpr std::uint16_t digit0 = NSEventVirtualKey::Digit0;
    static constexpr std::uint16_t digit1 = NSEventVirtualKey::Digit1;
    static constexpr std::uint16_t digit2 = NSEventVirtualKey::Digit2;
    static constexpr std::uint16_t digit3 = NSEventVirtualKey::Digit3;
    static constexpr std::uint16_t digit4 = NSEventVirtualKey::Digit4;
    static constexpr std::uint16_t digit5 = NSEventVirtualKey::Digit5;
    static constexpr std::uint16_t digit6 = NSEventVirtualKey::Digit6;
    static constexpr std::uint16_t digit7 = NSEventVirtualKey::Digit7;
    static constexpr std::uint16_t digit8 = NSEventVirtualKey::Digit8;
    static constexpr std::uint16_t digit9 = NSEventVirtualKey::Digit9;

    static constexpr std::uint16_t letterA = NSEventVirtualKey::A;
    static constexpr std::uint16_t letterB = NSEventVirtualKey::B;
    static constexpr std::uint16_t letterC = NSEventVirtualKey::C;
    static constexpr std::uint16_t letterD = NSEventVirtualKey::D;
    static constexpr std::uint16_t letterE = NSEventVirtualKey::E;
    static constexpr std::uint16_t letterF = NSEventVirtualKey::F;
    static constexpr std::uint16_t letterG = NSEventVirtualKey::G;
    static constexpr std::uint16_t letterH = NSEventVirtualKey::H;
    static constexpr std::uint16_t letterI = NSEventVirtualKey::I;
    static constexpr std::uint16_t letterJ = NSEventVirtualKey::J;
    static constexpr std::uint16_t letterK = NSEventVirtualKey::K;
    static constexpr std::uint16_t letterL = NSEventVirtualKey::L;
    static constexpr std::uint16_t letterM = NSEventVirtualKey::M;
    static constexpr std::uint16_t letterN = NSEventVirtualKey::N;
    static constexpr std::uint16_t letterO = NSEventVirtualKey::O;
    static constexpr std::uint16_t letterP = NSEventVirtualKey::P;
    static constexpr std::uint16_t letterQ = NSEventVirtualKey::Q;
    static constexpr std::uint16_t letterR = NSEventVirtualKey::R;
    static constexpr std::uint16_t letterS = NSEventVirtualKey::S;
    static constexpr std::uint16_t letterT = NSEventVirtualKey::T;
    static constexpr std::uint16_t letterU = NSEventVirtualKey::U;
    static constexpr std::uint16_t letterV = NSEventVirtualKey::V;
    static constexpr std::uint16_t letterW = NSEventVirtualKey::W;
    static constexpr std::uint16_t letterX = NSEventVirtualKey::X;
    static constexpr std::uint16_t letterY = NSEventVirtualKey::Y;
    static constexpr std::uint16_t letterZ = NSEventVirtualKey::Z;

    static constexpr std::uint16_t space = NSEventVirtualKey::Space;
    static constexpr std::uint16_t escape = NSEventVirtualKey::Escape;
    static constexpr std::uint16_t leftArrow = NSEventVirtualKey::LeftArrow;
    static constexpr std::uint16_t rightArrow = NSEventVirtualKey::RightArrow;
    static constexpr std::uint16_t downArrow = NSEventVirtualKey::DownArrow;
    static constexpr std::uint16_t upArrow = NSEventVirtualKey::UpArrow;
    // The main keyboard's return key, not the keypad's enter.
    static constexpr std::uint16_t enter = NSEventVirtualKey::Return;
    // The key that erases backwards, not forward delete (the underscore keeps the name clear of
    // the keyword).
    static constexpr std::uint16_t delete_ = NSEventVirtualKey::Delete;
    static constexpr std::uint16_t tab = NSEventVirtualKey::Tab;
};
