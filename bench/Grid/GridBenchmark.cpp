// Scrolling and zooming a grid costs what is on screen, not what is in the data source: a grid of
// 100,000 cells and one of 1,000,000 in a window under X, each step (a wheel step, a page jump
// through the whole grid, a zoom in or out) timed from the event to the repainted window, with
// the live cell widgets counted after every step, also after selecting every cell. A reload is
// timed from the call to the first screenful painted.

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
#include <string>
#include <vector>

namespace {

int liveCells = 0;

// A cell that paints a tone and its number, as a light thumbnail would.
class BenchCell : public GridCellView {
public:
    BenchCell() : GridCellView(CGRectMake(0, 0, 10, 10)) { ++liveCells; }
    ~BenchCell() override { --liveCells; }
    void setSelected(bool selected) override
    {
        GridCellView::setSelected(selected);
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
        static const NSAttributeDictionary text =
            NSTextAttributes(std::nullopt, 12, NSColor::whiteColor(), NSTextAlignment::Center).dictionary();
        drawString(*c, std::to_string(index()), CGRectMake(0, 4, bounds().size.width, 16), text);
    }
};

class BenchSource : public GridViewDataSource {
public:
    NSInteger count = 0;
    NSInteger asked = 0;
    NSInteger numberOfCellsInGridView(GridView&) override { return count; }
    GridCellView* gridViewCellAtIndex(GridView& grid, NSInteger) override
    {
        ++asked;
        if (GridCellView* cell = grid.dequeueReusableCellWithID())
            return cell;
        return new BenchCell();
    }
};

struct Series {
    std::string name;
    std::vector<double> ms;
    double percentile(double p) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t at = std::min(sorted.size() - 1, std::size_t(std::ceil(p * double(sorted.size()))) - 1);
        return sorted[at];
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

struct Run {
    NSWindow* window;
    GridView* grid;
    NSScrollView* scroll;
    int maxLive = 0;
    NSInteger maxOnScreen = 0;
    NSInteger maxPlaced = 0;
    int strayCells = 0;  // scroll steps that left placed cells off screen (or places empty)
    int unaccounted = 0; // steps with cell widgets neither placed nor pooled
    std::vector<double> work;  // the grid's share of each step: the event and the relayout
    std::vector<double> paint; // the window's repaint

    // One step: the event, the relayout it queued, and the window painted, on the main thread.
    // After a scroll the placed cells are exactly those on screen; cells moving in a zoom's
    // animation stay placed until the next pass.
    double step(const std::function<void()>& action, bool scrolling = true)
    {
        QElapsedTimer timer;
        timer.start();
        action();
        dispatch_main_queue_drain();
        const double workMs = double(timer.nsecsElapsed()) / 1e6;
        window->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        work.push_back(workMs);
        paint.push_back(ms - workMs);
        QCoreApplication::processEvents();
        count(scrolling);
        return ms;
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
    auto window = std::make_unique<NSWindow>(CGRectMake(100, 60, 1000, 700),
                                             NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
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

    Series reload{"reload"};
    for (int i = 0; i < 7; ++i)
        reload.ms.push_back(run.step([&] { grid->reloadData(); }, false));

    Series selectAll{"select all"};
    selectAll.ms.push_back(run.step([&] { grid->selectAllCells(); }, false));

    Series wheel{"wheel step"};
    for (int i = 0; i < 300; ++i) {
        const NSEvent event = NSEvent::scrollEvent(CGPointMake(400, 300), {}, window->windowNumber(), 0,
                                                   i < 200 ? -3 : 3, false);
        wheel.ms.push_back(run.step([&] { scroll->scrollWheel(event); }));
    }

    // From the first row to the last in jumps of a few hundred pages.
    Series page{"page jump"};
    const int jumps = 300;
    for (int i = 0; i <= jumps; ++i) {
        const CGFloat top = (grid->frame().size.height - grid->clippedRect().size.height) * i / jumps;
        page.ms.push_back(run.step([&] { scroll->contentView()->scrollToPoint(CGPointMake(0, top)); }));
    }
    const bool lastShown = grid->visibleCellAtIndex(cells - 1) != nullptr;
    if (screenshot) {
        const QImage image = window->grab().toImage();
        image.save(QString::fromUtf8(screenshot));
    }

    Series zoom{"zoom step"};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 8; ++i) {
            zoom.ms.push_back(run.step([&] { grid->zoomIn(nullptr); }, false));
            settle(0.05);
        }
        for (int i = 0; i < 14; ++i) {
            zoom.ms.push_back(run.step([&] { grid->zoomOut(nullptr); }, false));
            settle(0.05);
        }
    }
    settle(0.5);

    std::vector<double> all;
    for (const Series* s : {&wheel, &page, &zoom})
        all.insert(all.end(), s->ms.begin(), s->ms.end());
    Series steps{"all steps", all};

    std::printf("\n%ld cells (grid %.0f points tall, %ld columns)\n", long(cells), grid->frame().size.height,
                long(grid->numberOfCols()));
    std::printf("  %-12s %8s %8s %8s %6s\n", "", "median", "p95", "max", "steps");
    for (const Series* s : {&reload, &selectAll, &wheel, &page, &zoom, &steps})
        std::printf("  %-12s %7.2fms %7.2fms %7.2fms %6zu\n", s->name.c_str(), s->percentile(0.5), s->percentile(0.95),
                    s->max(), s->ms.size());
    const Series work{"grid work", run.work};
    const Series paint{"repaint", run.paint};
    for (const Series* s : {&work, &paint})
        std::printf("  %-12s %7.2fms %7.2fms %7.2fms %6zu\n", s->name.c_str(), s->percentile(0.5), s->percentile(0.95),
                    s->max(), s->ms.size());
    std::printf("  live cell widgets at most %d (placed %ld, on screen at most %ld, pooled now %ld)\n", run.maxLive,
                long(run.maxPlaced), long(run.maxOnScreen), long(grid->numberOfPooledCells()));
    std::printf("  scroll steps whose placed cells differ from those on screen: %d; steps with cells neither placed "
                "nor pooled: %d; last cell shown after the last jump: %s\n",
                run.strayCells, run.unaccounted, lastShown ? "yes" : "no");
    std::printf("  cells asked of the data source: %ld\n", long(source.asked));

    const bool fast = steps.percentile(0.95) < 16 && reload.percentile(0.95) < 16;
    const bool bounded = run.strayCells == 0 && run.unaccounted == 0;
    std::printf("  verdict: p95 %s 16 ms, reload %s 16 ms, live cells %s, last row %s\n",
                steps.percentile(0.95) < 16 ? "below" : "NOT below", reload.percentile(0.95) < 16 ? "below" : "NOT below",
                bounded ? "the screen's plus the pool" : "NOT bounded", lastShown ? "reached" : "NOT reached");
    window->close();
    return fast && bounded && lastShown;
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
