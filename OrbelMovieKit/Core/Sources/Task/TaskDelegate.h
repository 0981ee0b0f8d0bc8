#pragma once

class AbstractTask;

// Told on the main thread of every state change of a task (after the task's manager) and of
// every progress step the task accepted. A task holds its delegate weakly.
class TaskDelegate {
public:
    virtual ~TaskDelegate() = default;
    virtual void taskDidChangeState(AbstractTask& task) = 0;
    virtual void taskDidUpdateProgress(AbstractTask& task) = 0;
};
