/*
 * Lets a writer work in a staging folder and then renames its file over the real output. create()
 * comes first, the writer fills writerURL(), and commit() ends the staging. The object owns the
 * folder, and a successful create() is the only way to get one.
 */
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputStaging.h"

#include "Platform/ImageIO/StagingFolder.h"

#include <system_error>
#include <utility>

namespace fs = std::filesystem;

std::optional<TaskOutputStaging> TaskOutputStaging::create(const NSURL& output)
{
    const fs::path target = output.path();
    // A path ending in "/" has an empty filename, so there would be no name to give the staged
    // file.
    if (!output.isFileURL() || target.empty() || target.filename().empty())
        return std::nullopt;
    auto folder = StagingFolder::create(target);
    if (!folder)
        return std::nullopt;
    return TaskOutputStaging(target, std::move(folder));
}

TaskOutputStaging::TaskOutputStaging(fs::path output, std::unique_ptr<StagingFolder> folder)
    : m_output(std::move(output)), m_folder(std::move(folder))
{
}

TaskOutputStaging::TaskOutputStaging(TaskOutputStaging&& other) noexcept = default;
TaskOutputStaging& TaskOutputStaging::operator=(TaskOutputStaging&& other) noexcept = default;
TaskOutputStaging::~TaskOutputStaging() = default;

// Needs the folder, so call it before commit() and not on a moved-from object.
NSURL TaskOutputStaging::writerURL() const
{
    return NSURL::fileURLWithPath((m_folder->path() / m_output.filename()).string());
}

bool TaskOutputStaging::commit()
{
    if (!m_folder)
        return false;
    std::error_code error;
    const fs::path written = m_folder->path() / m_output.filename();
    const bool moved = fs::is_regular_file(written, error) && (fs::rename(written, m_output, error), !error);
    // Released only after the rename, since the written file lies inside the folder. A second
    // commit() then returns false.
    m_folder.reset();
    return moved;
}

bool TaskOutputStaging::isSameFile(const NSURL& a, const NSURL& b)
{
    const fs::path pa = a.path();
    const fs::path pb = b.path();
    if (pa.empty() || pb.empty())
        return false;
    if (pa.lexically_normal() == pb.lexically_normal())
        return true;
    // Catches links to one file, which differ as paths; a failed lookup counts as not the same.
    std::error_code error;
    return fs::equivalent(pa, pb, error) && !error;
}
