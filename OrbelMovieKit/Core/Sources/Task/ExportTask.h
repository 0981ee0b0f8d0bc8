#pragma once

#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"

#include <memory>
#include <mutex>
#include <string>

class AVAssetExportSession;

// Writes the part of the movie selected in its player (the clip range, read when the export
// starts) to a new movie file at exportURL, through the platform's export session with a preset
// and an output file type. The movie is made beside the output and moved over it only once
// complete: an export that fails or is cancelled leaves whatever stood at the output as it was,
// and the movie's own file is never an output. It can be cancelled, not stopped; its progress
// follows the export five times a second.
class ExportTask : public AbstractTask {
public:
    explicit ExportTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL = std::nullopt);
    ~ExportTask() override;

    static std::string name();
    std::string taskName() const override { return name(); }
    bool isStoppable() const override { return false; }

    // Set before the task is launched. The pair is not checked here: the session fails an
    // export whose preset cannot write the file type.
    const std::string& preset() const { return m_preset; }
    void setPreset(std::string preset) { m_preset = std::move(preset); }
    const std::string& fileType() const { return m_fileType; }
    void setFileType(std::string fileType) { m_fileType = std::move(fileType); }
    bool optimizeForNetworkUse() const { return m_optimizeForNetworkUse; }
    void setOptimizeForNetworkUse(bool optimize) { m_optimizeForNetworkUse = optimize; }

    // The session of the running or last export; none before the work made one.
    std::shared_ptr<AVAssetExportSession> exportSession() const;

    std::string className() const override { return "ExportTask"; }

protected:
    bool checkSettings() override;
    void performTask() override;
    void performCancel() override;

private:
    std::string m_preset;
    std::string m_fileType;
    bool m_optimizeForNetworkUse = false;
    // Written by the worker, read by a cancel on the main thread.
    mutable std::mutex m_sessionMutex;
    std::shared_ptr<AVAssetExportSession> m_exportSession;
};
