/*
 * Finds the user's home folder, login name and temporary folder, and converts paths to and from
 * their tilde form. An unset variable and an empty one both read as "", which lets the next source
 * take over. Both tilde functions ask for the home folder afresh on each call and rely on it
 * having no trailing slash.
 */
#include "Platform/Foundation/NSPathUtilities.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The password database's entry of this user: field 0 the name, field 1 the home folder.
std::string passwordField(int field)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no figure to suggest, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a result of 0 but a null `found`, so both are tested. The
    // entry's strings lie in `buffer` and must be copied before it goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    const char* value = field == 0 ? found->pw_name : found->pw_dir;
    return value ? std::string(value) : std::string();
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string NSHomeDirectory()
{
    std::string home = environment("HOME");
    if (home.empty())
        home = passwordField(1);
    return withoutTrailingSlashes(home);
}

std::string NSUserName()
{
    std::string name = passwordField(0);
    if (name.empty())
        name = environment("USER");
    if (name.empty())
        name = environment("LOGNAME");
    return name;
}

std::string NSTemporaryDirectory()
{
    std::string folder = environment("TMPDIR");
    if (folder.empty())
        folder = "/tmp";
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string stringByAbbreviatingWithTildeInPath(const std::string& path)
{
    const std::string home = NSHomeDirectory();
    // A home of "" or "/" would match every absolute path.
    if (home.empty() || home == "/" || path.compare(0, home.size(), home) != 0)
        return path;
    if (path.size() == home.size())
        return "~";
    if (path[home.size()] != '/')
        return path; // "/home/ann2" is not inside "/home/ann"
    // The rest begins with its slash: "/home/ann/x/" gives "~/x", and "/home/ann/" gives "~/".
    return "~" + withoutTrailingSlashes(path.substr(home.size()));
}

std::string stringByExpandingTildeInPath(const std::string& path)
{
    // "~ann/x" names another user's home and is left alone.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const std::string home = NSHomeDirectory();
    if (home.empty())
        return path;
    return home + path.substr(1);
}
