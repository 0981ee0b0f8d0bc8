#include "OrbelMovieKit/Core/Sources/Task/TaskOutputStaging.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

std::optional<TaskOutputStaging> TaskOutputStaging::create(const NSURL& output)
{
    const fs::path target = output.path();
    if (!output.isFileURL() || target.empty() || target.filename().empty())
        return std::nullopt;
    fs::path parent = target.parent_path();
    if (parent.empty())
        parent = ".";
    // A short name of our own: the output's name, whatever its length, goes inside.
    std::string pattern = (parent / ".staging-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return std::nullopt;
    return TaskOutputStaging(target, fs::path(name.data()));
}

TaskOutputStaging::TaskOutputStaging(fs::path output, fs::path folder)
    : m_output(std::move(output)), m_folder(std::move(folder))
{
}

TaskOutputStaging::TaskOutputStaging(TaskOutputStaging&& other) noexcept
    : m_output(std::move(other.m_output)), m_folder(std::exchange(other.m_folder, {}))
{
}

TaskOutputStaging& TaskOutputStaging::operator=(TaskOutputStaging&& other) noexcept
{
    if (this != &other) {
        removeFolder();
        m_output = std::move(other.m_output);
        m_folder = std::exchange(other.m_folder, {});
    }
    return *this;
}

TaskOutputStaging::~TaskOutputStaging()
{
    removeFolder();
}

NSURL TaskOutputStaging::writerURL() const
{
    return NSURL::fileURLWithPath((m_folder / m_output.filename()).string());
}

bool TaskOutputStaging::commit()
{
    if (m_folder.empty())
        return false;
    std::error_code error;
    const fs::path written = m_folder / m_output.filename();
    const bool moved = fs::is_regular_file(written, error) && (fs::rename(written, m_output, error), !error);
    removeFolder();
    return moved;
}

void TaskOutputStaging::removeFolder()
{
    if (m_folder.empty())
        return;
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
    m_folder.clear();
}

bool TaskOutputStaging::isSameFile(const NSURL& a, const NSURL& b)
{
    const fs::path pa = a.path();
    const fs::path pb = b.path();
    if (pa.empty() || pb.empty())
        return false;
    if (pa.lexically_normal() == pb.lexically_normal())
        return true;
    std::error_code error;
    return fs::equivalent(pa, pb, error) && !error;
}
