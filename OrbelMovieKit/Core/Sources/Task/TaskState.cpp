/*
 * Converts task states to and from numbers and texts, with name() as the single source for both
 * the printed form and the localization key.
 */
#include "OrbelMovieKit/Core/Sources/Task/TaskState.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"

std::optional<TaskState> taskStateFromRawValue(int value)
{
    // The cast below relies on the values running from Pending to Succeeded without gaps.
    if (value < rawValue(TaskState::Pending) || value > rawValue(TaskState::Succeeded))
        return std::nullopt;
    return static_cast<TaskState>(value);
}

std::string name(TaskState state)
{
    switch (state) {
    case TaskState::Pending: return "Pending";
    case TaskState::Processing: return "Processing";
    case TaskState::Stopped: return "Stopped";
    case TaskState::Cancelled: return "Cancelled";
    case TaskState::Failed: return "Failed";
    case TaskState::Succeeded: return "Succeeded";
    }
    return "Pending";
}

std::string description(TaskState state)
{
    return name(state);
}

std::string localizedName(TaskState state)
{
    // Changing a text in name() changes the key looked up here too, such as "TaskState.Failed".
    return local(OrbKit::bundle(), "TaskState." + name(state));
}
