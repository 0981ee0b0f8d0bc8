// Scrolling and zooming a grid costs what is on screen, not what is in the data source: a grid of
// 100,000 cells and one of 1,000,000 in a window under X, each step (a wheel step, a page jump
// through the whole grid, a zoom in, a zoom out) timed from the event to the repainted window,
// with the live cell widgets counted after every step, also after selecting every cell. A reload
// is timed from the call to the first screenful painted, and split into its parts: dropping the
// old cells (the call), the data source handing new ones, placing them, and the paint. Each kind
// of step must stay below 16 ms at its 95th percentile, and every reload below 16 ms; a verdict
// line says so for each. The grid's first fill, in which the data source draws every label it
// shows for the first time, is not a reload: it is timed and printed apart.

#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelAppKit/Core/Sources/Grid/GridView.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

int liveCells = 0;

constexpr CGFloat labelWidth = 96;
constexpr CGFloat labelHeight = 16;

// A cell that paints a tone and its number, as a light thumbnail would: the number's label is a
// picture the data source made for the index, drawn as an image on every repaint, as a cell shows
// the thumbnail it was given rather than laying it out again.
class BenchCell : public GridCellView {
public:
    BenchCell() : GridCellView(CGRectMake(0, 0, 10, 10)) { ++liveCells; }
    ~BenchCell() override { --liveCells; }
    void setSelected(bool selected) override
    {
        GridCellView::setSelected(selected);
        setNeedsDisplay(true);
    }
    void setLabel(CGImageRef label)
    {
        m_label = std::move(label);
        setNeedsDisplay(true);
    }
    void drawRect(CGRect) override
    {
        const CGContextRef c = CGContextGetCurrent();
        if (!c)
            return;
        const CGFloat t = std::fmod(index() * 0.0137, 1.0);
        c->setRGBFillColor(selected() ? 0.2 : 0.3 + 0.5 * t, 0.4, selected() ? 0.95 : 0.8 - 0.5 * t, 1);
        c->fillRect(bounds());
        if (m_label)
            c->drawImage(CGRectMake(std::round((bounds().size.width - labelWidth) / 2), 4, labelWidth, labelHeight),
                         m_label);
    }

private:
    CGImageRef m_label;
};

class BenchSource : public GridViewDataSource {
public:
    NSInteger count = 0;
    NSInteger asked = 0;
    double answeringMs = 0; // the time spent handing cells, the data source's share of a pass
    NSInteger numberOfCellsInGridView(GridView&) override { return count; }
    GridCellView* gridViewCellAtIndex(GridView& grid, NSInteger index) override
    {
        QElapsedTimer timer;
        timer.start();
        ++asked;
        auto* cell = static_cast<BenchCell*>(grid.dequeueReusableCellWithID());
        if (!cell)
            cell = new BenchCell();
        cell->setLabel(labelAt(index));
        answeringMs += double(timer.nsecsElapsed()) / 1e6;
        return cell;
    }

private:
    // The thumbnails of the recently shown indexes, as a model keeps them: made once, handed to
    // whichever cell shows the index.
    CGImageRef labelAt(NSInteger index)
    {
        if (const auto found = m_labels.find(index); found != m_labels.end())
            return found->second;
        if (m_labels.size() >= 4096)
            m_labels.clear();
        const CGContextRef bitmap =
            CGBitmapContextCreate(nullptr, std::size_t(labelWidth), std::size_t(labelHeight), 8, 0,
                                  CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedFirst);
        if (!bitmap)
            return nullptr;
        static const NSAttributeDictionary text =
            NSTextAttributes(std::nullopt, 12, NSColor::whiteColor(), NSTextAlignment::Center).dictionary();
        drawString(*bitmap, std::to_string(index), CGRectMake(0, 0, labelWidth, labelHeight), text);
        CGImageRef label = CGBitmapContextCreateImage(bitmap);
        m_labels.emplace(index, label);
        return label;
    }

    std::unordered_map<NSInteger, CGImageRef> m_labels;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double percentileOf(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size()))) - 1);
    return values[at];
}

// The steps of one kind: each step's whole time, and its two shares, the grid's work (the event
// and the relayout it queued) and the window's repaint.
struct Series {
    explicit Series(std::string title) : name(std::move(title)) {}
    std::string name;
    std::vector<double> ms;
    std::vector<double> work;
    std::vector<double> paint;
    std::vector<double> cpu; // the main thread's processor time, steadier than the clock on a busy machine
    double percentile(double p) const { return percentileOf(ms, p); }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    void add(const Series& other)
    {
        ms.insert(ms.end(), other.ms.begin(), other.ms.end());
        work.insert(work.end(), other.work.begin(), other.work.end());
        paint.insert(paint.end(), other.paint.begin(), other.paint.end());
        cpu.insert(cpu.end(), other.cpu.begin(), other.cpu.end());
    }
};

struct Run {
    NSWindow* window;
    GridView* grid;
    NSScrollView* scroll;
    int maxLive = 0;
    NSInteger maxOnScreen = 0;
    NSInteger maxPlaced = 0;
    int strayCells = 0; // scroll steps that left placed cells off screen (or places empty)
    int unaccounted = 0; // steps with cell widgets neither placed nor pooled

    // One step: the event, the relayout it queued, and the window painted, on the main thread.
    // After a scroll the placed cells are exactly those on screen; cells moving in a zoom's
    // animation stay placed until the next pass.
    void step(Series& series, const std::function<void()>& action, bool scrolling = true)
    {
        const double cpuStart = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        action();
        dispatch_main_queue_drain();
        const double workMs = double(timer.nsecsElapsed()) / 1e6;
        window->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        series.cpu.push_back(threadCpuMs() - cpuStart);
        series.ms.push_back(ms);
        series.work.push_back(workMs);
        series.paint.push_back(ms - workMs);
        QCoreApplication::processEvents();
        count(scrolling);
    }
    void count(bool scrolling)
    {
        NSInteger onScreen = 0;
        grid->enumerateIndexOfVisibleCellsUsingBlock([&](NSInteger) { ++onScreen; });
        maxOnScreen = std::max(maxOnScreen, onScreen);
        maxPlaced = std::max(maxPlaced, grid->numberOfVisibleCells());
        maxLive = std::max(maxLive, liveCells);
        if (scrolling && grid->numberOfVisibleCells() != onScreen)
            ++strayCells;
        if (liveCells != grid->numberOfVisibleCells() + grid->numberOfPooledCells())
            ++unaccounted;
    }
};

void settle(double seconds)
{
    dispatch_main_queue_run_until([] { return false; }, seconds);
}

bool benchmark(NSInteger cells, const char* screenshot)
{
    BenchSource source;
    source.count = cells;
    auto window =
        std::make_unique<NSWindow>(CGRectMake(100, 60, 1000, 700), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    window->setTitle("Grid benchmark");
    GridView* grid = GridView::create(CGRectMake(0, 0, 1000, 700));
    NSScrollView* scroll = grid->scrollView();
    scroll->setHasVerticalScroller(true);
    scroll->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    window->contentView()->addSubview(scroll);
    grid->setFrameSize(CGSizeMake(scroll->contentView()->frame().size.width, grid->frame().size.height));
    grid->setCellSize(CGSizeMake(120, 90));
    grid->setSpacingSize(CGSizeMake(6, 6));
    grid->setBackgroundColor(NSColor::colorWithWhite(0.15, 1));
    grid->setDatasource(&source);
    window->makeKeyAndOrderFront();
    settle(0.3);
    Run run{window.get(), grid, scroll};

    // A reload's parts: the call (which drops the old cells), the data source's answers, the
    // rest of the pass (making room for and placing the new cells), and the paint.
    std::vector<double> dropping, answering, placing;
    auto reloadStep = [&](Series& series) {
        double callMs = 0;
        const double answeredBefore = source.answeringMs;
        run.step(
            series,
            [&] {
                QElapsedTimer timer;
                timer.start();
                grid->reloadData();
                callMs = double(timer.nsecsElapsed()) / 1e6;
            },
            false);
        const double answeredMs = source.answeringMs - answeredBefore;
        dropping.push_back(callMs);
        answering.push_back(answeredMs);
        placing.push_back(series.work.back() - callMs - answeredMs);
    };
    Series firstFill{"first fill"};
    reloadStep(firstFill);
    const double firstFillAnswering = answering.back();
    dropping.clear();
    answering.clear();
    placing.clear();
    settle(0.05);

    Series reload{"reload"};
    for (int i = 0; i < 60; ++i)
        reloadStep(reload);

    Series selectAll{"select all"};
    run.step(
        selectAll, [&] { grid->selectAllCells(); }, false);

    Series wheel{"wheel step"};
    for (int i = 0; i < 300; ++i) {
        const NSEvent event =
            NSEvent::scrollEvent(CGPointMake(400, 300), {}, window->windowNumber(), 0, i < 200 ? -3 : 3, false);
        run.step(wheel, [&] { scroll->scrollWheel(event); });
    }

    // From the first row to the last in jumps of a few hundred pages.
    Series page{"page jump"};
    const int jumps = 300;
    for (int i = 0; i <= jumps; ++i) {
        const CGFloat top = (grid->frame().size.height - grid->clippedRect().size.height) * i / jumps;
        run.step(page, [&] { scroll->contentView()->scrollToPoint(CGPointMake(0, top)); });
    }
    const bool lastShown = grid->visibleCellAtIndex(cells - 1) != nullptr;
    if (screenshot) {
        const QImage image = window->grab().toImage();
        image.save(QString::fromUtf8(screenshot));
    }

    // In to the largest cells and out to the smallest, twice; a step that changes nothing (at a
    // limit) is not counted.
    Series zoomIn{"zoom in"};
    Series zoomOut{"zoom out"};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 10 && grid->zoomFactor() < grid->zoomMax(); ++i) {
            run.step(
                zoomIn, [&] { grid->zoomIn(nullptr); }, false);
            settle(0.05);
        }
        for (int i = 0; i < 30 && grid->zoomFactor() > grid->zoomMin(); ++i) {
            run.step(
                zoomOut, [&] { grid->zoomOut(nullptr); }, false);
            settle(0.05);
        }
    }
    settle(0.5);

    Series steps{"all steps"};
    for (const Series* s : {&wheel, &page, &zoomIn, &zoomOut})
        steps.add(*s);

    std::printf("\n%ld cells (grid %.0f points tall, %ld columns)\n", long(cells), grid->frame().size.height,
                long(grid->numberOfCols()));
    std::printf("  %-12s %8s %8s %8s %6s | %9s %9s | %9s %9s\n", "", "median", "p95", "max", "steps", "work p95",
                "paint p95", "cpu med", "cpu p95");
    for (const Series* s : {&firstFill, &reload, &selectAll, &wheel, &page, &zoomIn, &zoomOut, &steps})
        std::printf("  %-12s %7.2fms %7.2fms %7.2fms %6zu | %7.2fms %7.2fms | %7.2fms %7.2fms\n", s->name.c_str(),
                    s->percentile(0.5), s->percentile(0.95), s->max(), s->ms.size(), percentileOf(s->work, 0.95),
                    percentileOf(s->paint, 0.95), percentileOf(s->cpu, 0.5), percentileOf(s->cpu, 0.95));
    auto medianMax = [](const std::vector<double>& values) {
        const double max = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
        char text[48];
        std::snprintf(text, sizeof text, "%.2f/%.2f", percentileOf(values, 0.5), max);
        return std::string(text);
    };
    std::printf("  first fill: %.2f ms, of which the data source drew its labels for %.2f ms (not a reload)\n",
                firstFill.max(), firstFillAnswering);
    std::printf("  reload parts, median/max ms: dropping the old cells %s, data source %s, placing %s, paint %s\n",
                medianMax(dropping).c_str(), medianMax(answering).c_str(), medianMax(placing).c_str(),
                medianMax(reload.paint).c_str());
    std::printf("  live cell widgets at most %d (placed %ld, on screen at most %ld, pooled now %ld)\n", run.maxLive,
                long(run.maxPlaced), long(run.maxOnScreen), long(grid->numberOfPooledCells()));
    std::printf("  scroll steps whose placed cells differ from those on screen: %d; steps with cells neither placed "
                "nor pooled: %d; last cell shown after the last jump: %s\n",
                run.strayCells, run.unaccounted, lastShown ? "yes" : "no");
    std::printf("  cells asked of the data source: %ld\n", long(source.asked));

    // Every kind of step at its 95th percentile, and every reload, below a frame at 60 Hz.
    bool fast = true;
    for (const Series* s : {&wheel, &page, &zoomIn, &zoomOut}) {
        const bool met = s->percentile(0.95) < 16;
        fast = fast && met;
        std::printf("  verdict %ld cells: %-10s p95 %6.2f ms below 16 ms: %s\n", long(cells), s->name.c_str(),
                    s->percentile(0.95), met ? "met" : "NOT met");
    }
    // Every reload, not a percentile: its slowest must stay within the frame.
    const bool reloadMet = reload.max() < 16;
    std::printf("  verdict %ld cells: %-10s every one below 16 ms (median %.2f, p95 %.2f, max %.2f ms over %zu): %s\n",
                long(cells), "reload", reload.percentile(0.5), reload.percentile(0.95), reload.max(), reload.ms.size(),
                reloadMet ? "met" : "NOT met");
    const bool bounded = run.strayCells == 0 && run.unaccounted == 0;
    std::printf("  verdict %ld cells: live cells the screen's plus the pool: %s\n", long(cells),
                bounded ? "met" : "NOT met");
    std::printf("  verdict %ld cells: last row reached: %s\n", long(cells), lastShown ? "met" : "NOT met");
    window->close();
    return fast && reloadMet && bounded && lastShown;
}

} // namespace

int main(int argc, char** argv)
{
    const char* screenshot = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = argv[i + 1];
    QApplication application(argc, argv);
    dispatchInstallQtMainQueueIntegration();
    std::printf("platform %s\n", QGuiApplication::platformName().toUtf8().constData());
    bool ok = benchmark(100000, nullptr);
    ok = benchmark(1000000, screenshot) && ok;
    return ok ? 0 : 1;
}
