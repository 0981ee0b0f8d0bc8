// Repainting a tree of 200 layers (backgrounds, rounded corners, borders, text, gradients,
// pictures) while a 0.5 s animation runs over and over (each layer turns, or slides, and fades), in a window
// under X: how many frames a second reach the screen, how long a paint takes, and the longest
// time the main thread was held (a 2 ms heartbeat timer notices every hold). The peer paints
// the same scene straight with QPainter, without a layer model. Goals: 60 frames a second or
// more, the main thread never held more than 16 ms.
//
// --stills DIR writes pictures of still scenes (the tree at rest, turned, moved by parts of a
// pixel, masks and clipped corners, before and after moving) and, with --compare DIR, tells how
// far each differs from the picture of the same name there: a build from before a change of the
// painting writes the reference.

#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Dispatch/DispatchQt.h"
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/QuartzCore/CATextLayer.h"
#include "Platform/QuartzCore/CATransaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A widget hosts a layer tree, and each of its paint events draws one frame and appends one entry
// to each timing list. A measuring run shows the widget, discards the frames painted while it
// settles, starts the animations, spins the event loop for a set time and then reduces the lists
// to a few figures. The still path uses the same widget without showing it, changing the layers
// with implicit animation off and grabbing pictures synchronously. The layer tree and the
// hand-drawn peer share the index arithmetic for place, colour and shape, so a change to one scene
// has to be made in the other. The window comes to 780 by 400 points.
constexpr int kColumns = 20, kRows = 10, kCell = 38, kWidth = kColumns * kCell + 20, kHeight = kRows * kCell + 20;

// Steps of 37 degrees share no factor with 360, so the first 360 indexes all get different hues: 1
// gives 37, and 10 gives 370 - 360 = 10.
CGColorRef hue(int i, double alpha = 1)
{
    const QColor c = QColor::fromHsv((i * 37) % 360, 200, 230);
    return CGColorCreateGenericRGB(c.redF(), c.greenF(), c.blueF(), alpha);
}

CGImageRef picture()
{
    // The picture is 32 by 32, the size of a cell less its margins, so at rest it is drawn without
    // scaling. The largest coordinate gives 31 * 8 = 248, which still fits in its byte, and the
    // top byte keeps every pixel opaque.
    std::vector<std::uint32_t> pixels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[std::size_t(y * 32 + x)] =
                0xff000000u | std::uint32_t(x * 8) << 16 | std::uint32_t(y * 8) << 8 | 0x80;
    return CGImage::create(32, 32, std::move(pixels));
}

// Fills `cells` in index order as well as adding each layer to the root. The animations and stills
// pick their variation from that position, so the order must stay as it is.
CALayerRef buildTree(std::vector<CALayerRef>& cells)
{
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, kWidth, kHeight));
    root->setBackgroundColor(CGColorCreateGenericRGB(0.12, 0.12, 0.14, 1));
    const CGImageRef image = picture();
    for (int i = 0; i < kColumns * kRows; ++i) {
        CALayerRef layer;
        // The last digit picks the kind of cell: one in ten is text, one a gradient, one a picture
        // and the other seven plain. Rounding and borders apply to the plain ones alone: 24 is
        // both rounded and bordered, while 12 is a picture and gets neither.
        switch (i % 10) {
        case 0: {
            auto text = CATextLayer::layer();
            text->setString(std::to_string(i));
            text->setFontSize(14);
            text->setAlignmentMode(kCAAlignmentCenter);
            text->setBackgroundColor(CGColorCreateGenericRGB(0.2, 0.2, 0.25, 1));
            layer = text;
            break;
        }
        case 1: {
            auto gradient = CAGradientLayer::layer();
            // Five indexes further on is 185 degrees round the colour wheel, so the two ends of
            // the gradient contrast strongly.
            gradient->setColors({hue(i), hue(i + 5)});
            layer = gradient;
            break;
        }
        case 2:
            layer = CALayer::layer();
            layer->setContents(image);
            layer->setContentsGravity(kCAGravityResizeAspect);
            break;
        default:
            layer = CALayer::layer();
            layer->setBackgroundColor(hue(i));
            layer->setCornerRadius(i % 3 == 0 ? 8 : 0);
            if (i % 4 == 0) {
                layer->setBorderColor(CGColorCreateGenericRGB(1, 1, 1, 1));
                layer->setBorderWidth(2);
            }
            break;
        }
        // Each cell keeps 3 points free on every side of its 38-point square, inside a 10-point
        // margin. Cell 21 is in column 1, row 1, so its origin is 10 + 38 + 3 = 51 both ways.
        layer->setFrame(
            CGRectMake(10 + (i % kColumns) * kCell + 3, 10 + (i / kColumns) * kCell + 3, kCell - 6, kCell - 6));
        root->addSublayer(layer);
        cells.push_back(layer);
    }
    return root;
}

// The clock counts the calling thread alone, so both readings of a pair have to be taken on the
// thread being measured.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The vectors grow together, one entry per paint event, so the same position in each speaks of the
// same frame.
struct Measures {
    std::vector<double> frameTimes; // seconds since the start, one per paint
    std::vector<double> paintSeconds;
    // Processor time of the main thread in each paint: what the paint costs whatever else runs.
    std::vector<double> paintCpuSeconds;
    double longestHold = 0; // seconds the heartbeat came late by, at most
};

class LayerHost : public QWidget {
public:
    explicit LayerHost(bool useLayers, const std::function<CALayerRef(std::vector<CALayerRef>&)>& build = buildTree)
        : m_useLayers(useLayers)
    {
        setFixedSize(kWidth, kHeight);
        // Qt does not clear the widget before a paint with this attribute, so both ways of
        // painting must cover the whole area themselves: the root layer's background does it in
        // one, the first fill in the other.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The tree is built for the peer too, which takes the number of cells to draw from it.
        m_root = build(m_cells);
        // A layer change only asks for a repaint. Qt merges requests made before the next paint
        // event, so many changed layers still cost one frame.
        m_root->setHostNeedsDisplayHandler([this] { update(); });
        m_clock.start();
    }

    // Call it once per host, after settling. Each cell gets one group under one key, so its
    // movement and its fade share a single timeline.
    void startAnimations(bool spin)
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            // Turning (every picture drawn rotated) or sliding sideways (drawn upright).
            auto turn =
                CABasicAnimation::animationWithKeyPath(spin ? "transform.rotation.z" : "transform.translation.x");
            turn->setFromValue(0.0);
            turn->setToValue(spin ? M_PI : 6.0);
            auto fade = CABasicAnimation::animationWithKeyPath("opacity");
            fade->setFromValue(1.0);
            fade->setToValue(0.3);
            auto group = CAAnimationGroup::animation();
            group->setAnimations({turn, fade});
            group->setDuration(0.5);
            // A million rounds of half a second last 500,000 seconds, so the animation does not
            // run out during an ordinary run.
            group->setRepeatCount(1e6);
            // Odd cells play backwards after each forward pass and so take a full second to come
            // round, while even cells jump back to the start. The peer works out the same pattern
            // from its clock.
            group->setAutoreverses(i % 2 == 1);
            m_cells[i]->addAnimation(group, "spin");
        }
        m_spin = spin;
        if (!m_useLayers) {
            // The peer has no animation clock: it asks for a frame at every turn of the timer.
            auto* timer = new QTimer(this);
            timer->setTimerType(Qt::PreciseTimer);
            timer->setInterval(16);
            connect(timer, &QTimer::timeout, this, [this] { update(); });
            timer->start();
        }
    }

    Measures measures;
    const std::vector<CALayerRef>& cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Timing starts before the painter is opened, so the cost of setting it up counts as part
        // of the paint.
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuSeconds();
        QPainter painter(this);
        if (m_useLayers) {
            // The scope makes the painter the current graphics context for the layers. It is given
            // the widget's height because layer coordinates and Qt's start from opposite edges.
            CGContextCurrentScope scope(painter, height());
            m_root->renderInContext(*scope.context());
        } else {
            paintDirectly(painter);
        }
        measures.paintSeconds.push_back(timer.nsecsElapsed() / 1e9);
        measures.paintCpuSeconds.push_back(threadCpuSeconds() - cpuStart);
        // Taken at the end of the paint, so the gap between two entries runs from one finished
        // frame to the next.
        measures.frameTimes.push_back(m_clock.nsecsElapsed() / 1e9);
    }

private:
    // The same look, drawn by hand: what the layer model costs on top of the painting itself.
    void paintDirectly(QPainter& p)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor::fromRgbF(0.12f, 0.12f, 0.14f));
        const double t = m_clock.nsecsElapsed() / 1e9;
        // Both are made on the first direct paint and kept, so later frames do not pay for
        // building or converting the picture. The copy gives the Qt image pixels of its own.
        static const CGImageRef source = picture();
        static const QImage image = QtBridge::toQImage(*source).copy();
        for (int i = 0; i < int(m_cells.size()); ++i) {
            // At 0.7 s the phase is 0.2 / 0.5 = 0.4. An even cell uses that, while an odd one is
            // on its way back and uses 0.6, which gives opacities of 0.72 and 0.58.
            double phase = std::fmod(t, 0.5) / 0.5;
            if (i % 2 == 1 && std::fmod(t, 1.0) >= 0.5)
                phase = 1 - phase;
            const QRectF cell(10 + (i % kColumns) * kCell + 3, 10 + (i / kColumns) * kCell + 3, kCell - 6, kCell - 6);
            p.save();
            if (m_spin) {
                // Moving the origin to the cell's centre and back makes it turn about its middle,
                // as a layer does about its anchor point. The angle is negative because QPainter's
                // y axis runs down, where positive angles turn clockwise.
                p.translate(cell.center());
                p.rotate(-phase * 180);
                p.translate(-cell.center());
            } else {
                p.translate(6 * phase, 0);
            }
            p.setOpacity(1 - 0.7 * phase);
            const QColor colour = QColor::fromHsv((i * 37) % 360, 200, 230);
            switch (i % 10) {
            case 0:
                p.fillRect(cell, QColor::fromRgbF(0.2f, 0.2f, 0.25f));
                p.setPen(Qt::white);
                p.drawText(cell, Qt::AlignHCenter | Qt::AlignTop, QString::number(i));
                break;
            case 1: {
                QLinearGradient gradient(cell.bottomLeft(), cell.topLeft());
                gradient.setColorAt(0, colour);
                gradient.setColorAt(1, QColor::fromHsv(((i + 5) * 37) % 360, 200, 230));
                p.fillRect(cell, gradient);
                break;
            }
            case 2: p.drawImage(cell, image); break;
            default:
                p.setPen(i % 4 == 0 ? QPen(Qt::white, 2) : Qt::NoPen);
                p.setBrush(colour);
                // The 2-point pen is centred on the outline, so pulling the shape in by 1 keeps
                // the border within the cell, as a layer's border is.
                p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), i % 3 == 0 ? 8 : 0, i % 3 == 0 ? 8 : 0);
                break;
            }
            p.restore();
        }
    }

    bool m_useLayers;
    bool m_spin = true;
    CALayerRef m_root;
    std::vector<CALayerRef> m_cells;
    QElapsedTimer m_clock;
};

// Times are in seconds and become milliseconds only when printed. With fewer than two paints the
// frame rate stays 0, which the verdict counts as not met.
struct Result {
    double fps = 0;
    double medianPaint = 0;
    double medianPaintCpu = 0;
    double p99Paint = 0;
    double worstPaint = 0;
    double longestHold = 0;
    double p99FrameGap = 0;
    double worstFrameGap = 0;
};

// Takes a copy because it sorts. The position is rounded down and held to the last entry: half of
// 301 values picks index 150, the middle one, and a fraction of 1 picks the largest. No values
// give 0.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

Result run(QApplication& app, bool useLayers, bool spin, double seconds, const char* screenshot)
{
    LayerHost host(useLayers);
    host.move(20, 20);
    host.show();
    // Settle: the window is mapped and painted once before measuring.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 50);
    // Emptied after settling and before the animations start, so that mapping the window and its
    // first paints stay out of the figures.
    host.measures = {};
    host.startAnimations(spin);

    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = clock.nsecsElapsed();
    double longestHold = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(2);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The timer fires on the main thread, so any work there delays it. The interval itself is
        // taken off: beats at 10 ms and 30 ms mean a hold of 18 ms.
        longestHold = std::max(longestHold, (now - lastBeat) / 1e9 - 0.002);
        lastBeat = now;
    });
    heartbeat.start();
    if (screenshot)
        QTimer::singleShot(int(seconds * 500) + 130, &host, [&host, screenshot] {
            // What the window shows in the middle of the run, as the screen has it.
            QPixmap shot = host.screen()->grabWindow(host.winId());
            // The point (5, 5) lies in the margin, which no turning cell reaches, and should show
            // the dark grey background. Pure black there means the screen gave no picture of the
            // window, so the widget is drawn into one instead.
            if (shot.isNull() || shot.toImage().pixelColor(5, 5) == QColor(Qt::black))
                shot = host.grab();
            shot.save(QString::fromUtf8(screenshot));
        });
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    app.exec();
    heartbeat.stop();

    Result result;
    const auto& times = host.measures.frameTimes;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    if (!gaps.empty()) {
        // Counts gaps, not paints: 301 paints over 5 seconds make 300 gaps, so 60 frames a second.
        result.fps = double(gaps.size()) / (times.back() - times.front());
        result.p99FrameGap = percentile(gaps, 0.99);
        result.worstFrameGap = percentile(gaps, 1);
    }
    const std::vector<double>& paints = host.measures.paintSeconds;
    result.medianPaint = percentile(paints, 0.5);
    result.medianPaintCpu = percentile(host.measures.paintCpuSeconds, 0.5);
    result.p99Paint = percentile(paints, 0.99);
    result.worstPaint = percentile(paints, 1);
    result.longestHold = longestHold;
    return result;
}

void print(const char* name, const Result& r)
{
    std::printf(
        "%-30s %5.1f fps | paint median %5.2f ms (processor %5.2f ms), 99%% %5.2f ms, worst %6.2f ms | gap between"
        " frames 99%% %5.2f ms, worst %6.2f ms | longest hold of the main thread %6.2f ms\n",
        name, r.fps, r.medianPaint * 1e3, r.medianPaintCpu * 1e3, r.p99Paint * 1e3, r.worstPaint * 1e3,
        r.p99FrameGap * 1e3, r.worstFrameGap * 1e3, r.longestHold * 1e3);
}

void printVerdicts(const char* scene, const Result& r)
{
    std::printf("verdict: %s: 60 frames a second or more: %s (%.1f)\n", scene, r.fps >= 60 ? "met" : "NOT met", r.fps);
    std::printf("verdict: %s: main thread never held more than 16 ms: %s (%.2f ms)\n", scene,
                r.longestHold <= 0.016 ? "met" : "NOT met", r.longestHold * 1e3);
}

// Still scenes ---------------------------------------------------------------------------------

// Changes that show at once, as a settled window shows them.
void still(const std::function<void()>& change)
{
    // Setting a layer's property normally starts an implicit animation, and a grab would then
    // catch it partway. Actions are off for this transaction alone, and have to be turned off
    // before the change is made.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    change();
    CATransaction::commit();
}

// Clipped rounded corners, contents past the bounds, a bordered group, a faded group and masks.
CALayerRef buildFeatures(std::vector<CALayerRef>& cells)
{
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, kWidth, kHeight));
    root->setBackgroundColor(CGColorCreateGenericRGB(0.9, 0.9, 0.92, 1));
    const CGImageRef image = picture();
    for (int i = 0; i < 12; ++i) {
        const auto group = CALayer::layer();
        // Widths of 100.5, 100.75 and 101 put the right edges at different parts of a pixel, which
        // exercises the smoothing of clipped edges. Group 7 is in the second row at x 145, y 210.
        group->setFrame(CGRectMake(20 + (i % 6) * 125, 30 + (i / 6) * 180, 100.5 + i % 3 * 0.25, 120));
        group->setBackgroundColor(hue(i * 3, i % 2 ? 1 : 0.6));
        group->setCornerRadius(4 + i * 2);
        group->setMasksToBounds(i % 3 != 2);
        group->setBorderColor(CGColorCreateGenericRGB(0.1, 0.1, 0.1, 1));
        group->setBorderWidth(i % 4);
        const auto inner = CALayer::layer();
        // Reaches 10 points past the group's left edge and 20 past its 120-point height, so that
        // groups which clip and those which do not look different.
        inner->setFrame(CGRectMake(-10, 60, 80, 80));
        inner->setContents(image);
        inner->setContentsGravity(i % 2 ? kCAGravityCenter : kCAGravityResizeAspectFill);
        inner->setCornerRadius(i % 5 * 3);
        inner->setMasksToBounds(i % 2 == 0);
        group->addSublayer(inner);
        auto text = CATextLayer::layer();
        text->setString("Layer " + std::to_string(i));
        text->setFontSize(13);
        text->setForegroundColor(CGColorCreateGenericRGB(0, 0, 0, 1));
        text->setFrame(CGRectMake(5, 5, 90, 20));
        group->addSublayer(text);
        // Only a mask's alpha matters, so groups 1, 5 and 9 fade from clear to full along the
        // gradient, with everything inside them.
        if (i % 4 == 1) {
            const auto mask = CAGradientLayer::layer();
            mask->setFrame(CGRectMake(0, 0, 100, 120));
            mask->setColors({CGColorCreateGenericRGB(1, 1, 1, 0), CGColorCreateGenericRGB(1, 1, 1, 1)});
            group->setMask(mask);
        }
        if (i % 4 == 3) {
            const auto mask = CALayer::layer();
            // A mask's frame is in the coordinates of the layer it masks. Of the 90 by 20 text at
            // most the part from (10, 10) on shows, 80 by 10 points. The inner layer takes the
            // presentation layer because the mask itself already serves the text.
            mask->setFrame(CGRectMake(10, 10, 80, 100));
            mask->setBackgroundColor(CGColorCreateGenericRGB(0, 0, 0, 1));
            mask->setCornerRadius(30);
            text->setMask(mask);
            inner->setMask(mask->presentationLayer());
        }
        if (i % 6 == 5)
            group->setOpacity(0.5);
        root->addSublayer(group);
        cells.push_back(group);
    }
    return root;
}

QImage shot(LayerHost& host)
{
    // Grabbing runs the paint event at once, even for a widget that was never shown. The fixed
    // format lets pixels be compared channel by channel.
    return host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Writes a still, and tells how far it is from the reference of the same name.
bool writeStill(const QString& folder, const QString& reference, const QString& name, const QImage& image)
{
    // Saved before the reference is read, so the two folders must differ, or the picture would be
    // compared with itself. The result says whether a comparison was possible, not whether the
    // pictures match.
    image.save(folder + "/" + name + ".png");
    if (reference.isEmpty())
        return true;
    const QImage before = QImage(reference + "/" + name + ".png").convertToFormat(QImage::Format_ARGB32);
    // A missing or unreadable reference loads as an empty image, so it ends up here too.
    if (before.size() != image.size()) {
        std::printf("still %-22s no reference of its size\n", qPrintable(name));
        return false;
    }
    int worst = 0;
    long differing = 0, far = 0;
    // Where they differ, in red over a pale copy of the reference.
    QImage differences(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = before.pixel(x, y);
            // The worst channel decides. Channels off by 3, 0, 40 and 0 give 40, which counts in
            // both totals; a difference of 2 or less counts in neither.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            worst = std::max(worst, d);
            differing += d > 2;
            far += d > 32;
            // Squeezes the reference's grey into 192 to 255, so that even its black parts stay
            // pale and the red marks stand out.
            const int pale = 192 + qGray(b) / 4;
            differences.setPixel(x, y, d > 2 ? qRgb(255, 0, 0) : qRgb(pale, pale, pale));
        }
    if (differing > 0)
        differences.save(folder + "/" + name + "-differences.png");
    std::printf("still %-22s pixels off by more than 2: %6ld, by more than 32: %5ld, most %3d of 255\n",
                qPrintable(name), differing, far, worst);
    return true;
}

void writeStills(const QString& folder, const QString& reference)
{
    QDir().mkpath(folder);
    // Angles run over a cycle of 13, so with 7 degrees the tree's cells rest between 0 and 84
    // degrees. Cell 0 stays upright.
    const auto turn = [](const std::vector<CALayerRef>& cells, double degrees) {
        still([&] {
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i]->setTransform(CATransform3DMakeRotation((double(i % 13) * degrees) * M_PI / 180, 0, 0, 1));
        });
    };
    const auto fade = [](const std::vector<CALayerRef>& cells, float opacity) {
        still([&] {
            // Every third cell is set fully opaque, which also replaces the half opacity some
            // feature groups were built with.
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i]->setOpacity(i % 3 ? opacity : 1.0f);
        });
    };
    const auto nudge = [](const std::vector<CALayerRef>& cells, double by) {
        still([&] {
            // Sets the whole transform, so it replaces the earlier turn and does not add to the
            // nudge before. With 2.5, cell 9 moves by 2.5 * 2 / 7 = 0.71 across and 2.5 * 4 / 5 =
            // 2 up.
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i]->setTransform(CATransform3DMakeTranslation(by * double(i % 7) / 7, by * double(i % 5) / 5, 0));
        });
    };
    // A scene at rest, turned, moved (the nudges after one another) and faded.
    const auto stillsOf = [&](LayerHost& host, const QString& scene, double degrees,
                              std::initializer_list<double> nudges) {
        // The order matters, since each still starts from the state the last one left: the faded
        // picture is also the moved one. The extra grabs between them let the painting pass
        // through its moving frames first.
        writeStill(folder, reference, scene, shot(host));
        turn(host.cells(), degrees);
        // The first frame after a change of place shows the pictures from before, moved.
        shot(host);
        writeStill(folder, reference, scene + "-turned", shot(host));
        for (const double by : nudges) {
            nudge(host.cells(), by);
            shot(host);
        }
        // At rest after moving: drawn for where it rests.
        writeStill(folder, reference, scene + "-moved", shot(host));
        fade(host.cells(), 0.6f);
        shot(host);
        writeStill(folder, reference, scene + "-faded", shot(host));
    };
    {
        // Each scene has a host of its own, so no transform or opacity carries over from one to
        // the next.
        LayerHost host(true);
        stillsOf(host, "tree", 7, {1.5, 2.5});
    }
    {
        LayerHost host(true, buildFeatures);
        stillsOf(host, "features", 3, {3.3});
    }
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 5;
    const char* screenshot = nullptr;
    std::string scene = "all";
    QString stills, reference;
    // An option takes the argument after it, so one given last without a value is ignored, as are
    // unknown ones. A duration that is not a number reads as 0 and is raised to 1 second.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1.0, std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--scene") == 0)
            scene = argv[++i];
        else if (std::strcmp(argv[i], "--stills") == 0)
            stills = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--compare") == 0)
            reference = QString::fromLocal8Bit(argv[++i]);
    }
    QApplication app(argc, argv);
    dispatchInstallQtMainQueueIntegration();
    // Stills end the program before any timing, so the other run options have no effect with them,
    // and a reference folder counts only together with a stills folder.
    if (!stills.isEmpty()) {
        writeStills(stills, reference);
        return 0;
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // Gives the cores this process may run on, which can be fewer than the machine has.
    sched_getaffinity(0, sizeof cores, &cores);
    std::printf("cores: %d, platform: %s, %d layers, a 0.5 s animation repeating on each, %.0f s per run\n",
                CPU_COUNT(&cores), qPrintable(QGuiApplication::platformName()), kColumns * kRows, seconds);
    std::vector<std::pair<const char*, Result>> verdicts;
    // The peer runs only when all scenes do, and the screenshot is taken only of the turning layer
    // tree. A scene name that matches neither runs nothing.
    for (const auto& [name, spin] : {std::pair{"turning", true}, std::pair{"sliding", false}}) {
        if (scene != "all" && scene != name)
            continue;
        const Result layers = run(app, true, spin, seconds, spin ? screenshot : nullptr);
        print((std::string(name) + ": layer tree").c_str(), layers);
        if (scene == "all")
            print((std::string(name) + ": peer, QPainter").c_str(), run(app, false, spin, seconds, nullptr));
        verdicts.emplace_back(name, layers);
    }
    // Verdicts come after all the runs and judge the layer tree alone. They are only printed: the
    // exit code is 0 whether or not the goals are met.
    for (const auto& [name, result] : verdicts)
        printVerdicts(name, result);
    return 0;
}
