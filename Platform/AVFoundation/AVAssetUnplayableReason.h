#pragma once

// Why an asset cannot be played, as far as opening the file tells.
enum class AVAssetUnplayableReason {
    None, // it can be played
    Missing, // nothing stands at the location (or a folder on the way is missing)
    Unreadable, // the file is there but cannot be read: its permissions, a read error
    NotAMovie, // no movie or sound format is recognised in it, or it holds no picture or sound
    Undecodable, // its pictures and sound are in formats that cannot be decoded here
    Damaged, // its format is recognised but its structure cannot be read (a file cut short)
};
