#pragma once

#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"

// Writes the movie's descriptive tags back into the movie file itself, whatever exportURL was
// set to. The file is written again whole beside itself and renamed over the original only once
// complete, so a failed write leaves the movie as it was. One step: it cannot be stopped or
// cancelled.
class MetadataTask : public AbstractTask {
public:
    explicit MetadataTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL = std::nullopt);

    static std::string name();
    std::string taskName() const override { return name(); }
    bool isStoppable() const override { return false; }
    bool isCancellable() const override { return false; }

    std::string className() const override { return "MetadataTask"; }

protected:
    bool checkSettings() override;
    void performTask() override;
};
