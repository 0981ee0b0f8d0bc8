#pragma once

#include <string>

// The user's home folder: $HOME, else the password database's entry; "" when neither is known.
std::string NSHomeDirectory();
// The user's login name: the password database's entry, else $USER or $LOGNAME.
std::string NSUserName();
// The folder for temporary files, ending with "/": $TMPDIR, else "/tmp/".
std::string NSTemporaryDirectory();

// The path with a leading home folder replaced by "~" ("/home/ann/x" gives "~/x", the home folder
// itself "~"); any other path, or the home folder "/", comes back unchanged.
std::string stringByAbbreviatingWithTildeInPath(const std::string& path);
// The path with a leading "~" or "~/" replaced by the home folder.
std::string stringByExpandingTildeInPath(const std::string& path);
