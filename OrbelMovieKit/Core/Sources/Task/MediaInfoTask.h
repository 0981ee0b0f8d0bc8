#pragma once

#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"
#include "Platform/MediaInfoKit/MIKMediaInfo.h"

// Writes a report of the movie's technical description (containers, streams, codecs) in a
// chosen format into the file at exportURL itself, replacing what stands there only once the
// report is whole. The movie's own file is never an output. One step: it cannot be stopped or
// cancelled.
class MediaInfoTask : public AbstractTask {
public:
    explicit MediaInfoTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL = std::nullopt);

    static std::string name();
    std::string taskName() const override { return name(); }
    bool isStoppable() const override { return false; }
    bool isCancellable() const override { return false; }

    // Set before the task is launched.
    MIKExportFormat exportFormat() const { return m_exportFormat; }
    void setExportFormat(MIKExportFormat format) { m_exportFormat = format; }

    std::string className() const override { return "MediaInfoTask"; }

protected:
    bool checkSettings() override;
    void performTask() override;

private:
    MIKExportFormat m_exportFormat = MIKExportFormat::Text;
};
