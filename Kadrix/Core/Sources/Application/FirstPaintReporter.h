#pragma once

#include <QObject>

// For the launch benchmark: prints "first-paint <nanoseconds>" on the standard output when a
// document window paints for the first time, the time read from the system's monotonic clock
// (the one every process shares, so that the program that started this one can subtract its
// own start time). Installed only when the environment asks for it (KADRIX_REPORT_FIRST_PAINT;
// the value "quit" also quits the program once it has reported).
class FirstPaintReporter : public QObject {
public:
    // Installs the reporter when the environment asks for it; answers whether it did.
    static bool installIfRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstPaintReporter(bool quitAfterReport);

    bool m_quitAfterReport;
    bool m_reported = false;
};
