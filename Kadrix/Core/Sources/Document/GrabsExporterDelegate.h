#pragma once

class GrabsExporter;

// Told on the main thread of an export of GrabsExporter: the start, the progress after each
// grab ((position + 1) / count, in list order) and the end with its success, each once.
class GrabsExporterDelegate {
public:
    virtual ~GrabsExporterDelegate() = default;
    virtual void grabsExporterDidStart(GrabsExporter& exporter) = 0;
    virtual void grabsExporterDidUpdateProgress(GrabsExporter& exporter, double progress) = 0;
    virtual void grabsExporterDidFinish(GrabsExporter& exporter, bool success) = 0;
};
