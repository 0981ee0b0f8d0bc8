#pragma once

#include <optional>
#include <string>

// The life of a background task. The last three are finished: a task never leaves them.
enum class TaskState : int {
    Pending = 0,
    Processing = 1,
    Stopped = 2,
    Cancelled = 3,
    Failed = 4,
    Succeeded = 5,
};

// None outside 0 ... 5.
std::optional<TaskState> taskStateFromRawValue(int rawValue);
inline int rawValue(TaskState state)
{
    return static_cast<int>(state);
}

// "Pending", "Processing"...; also the state's printed form.
std::string name(TaskState state);
std::string description(TaskState state);
// The movie library's text for "TaskState." followed by the name.
std::string localizedName(TaskState state);

inline bool isFinished(TaskState state)
{
    return state == TaskState::Cancelled || state == TaskState::Failed || state == TaskState::Succeeded;
}
