// Measures what the water-cup widget costs on a desktop, each figure against
// a bare 225 x 225 QWidget measured in the same run, a click against the
// panel's own picture without its children ("reference"):
//   bench [--quick] [--display NAME]
// Runs on Qt's offscreen platform unless an X display is named. Prints
// figures only; it asserts nothing.

#include "desktop/desktop.h"
#include "referencepanel.h"
#include "roundprogress.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// CLOCK_MONOTONIC has one origin for all processes of the machine, so a stamp taken in a child
// process can be compared with one taken here. CLOCK_PROCESS_CPUTIME_ID counts this process alone,
// all its threads together.
qint64 nanoseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Counts a window's paints, its children's included when it watches the
// whole application, adds up their time and notes when the last one ended.
class PaintWatch : public QObject
{
public:
    int paints = 0;
    qint64 paintNs = 0;
    // A CLOCK_MONOTONIC stamp, not a duration: callers subtract their own start from it.
    qint64 lastEnd = 0;
    // Optional; runs after lastEnd and the sums are updated, so it may read them.
    std::function<void()> onPaintEnd;

protected:
    // Delivers the paint itself to time it, then returns true so that Qt does not deliver the same
    // event again. Other events pass through untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const qint64 start = nanoseconds(CLOCK_MONOTONIC);
        watched->event(event);
        ++paints;
        lastEnd = nanoseconds(CLOCK_MONOTONIC);
        paintNs += lastEnd - start;
        if (onPaintEnd)
            onPaintEnd();
        return true;
    }
};

enum class Kind { Widget, Bare, Texts, ClickReference };

// The widget, and what it is measured against: a bare window; to tell the
// cost of its fonts from the rest, a bare window that shows its texts in
// plain labels; and for clicks, its own picture without its children.
std::unique_ptr<QWidget> makeWindow(Kind kind)
{
    switch (kind) {
    case Kind::Widget:
        return std::make_unique<RoundProgress>();
    case Kind::Texts:
        return std::unique_ptr<QWidget>(makeTextsWindow());
    case Kind::ClickReference:
        return std::make_unique<ReferencePanel>();
    case Kind::Bare:
        // Shares the code below the switch, which also serves as the fallback.
        break;
    }
    auto window = std::make_unique<QWidget>();
    window->resize(225, 225);
    return window;
}

// Runs the event loop without polling, so the measurement adds no wake-ups.
void idleFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Sorts its own copy, so the caller's order is kept. An even count gives the mean of the middle
// two: 4, 1, 3, 2 gives 2.5. The list must not be empty.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One line of the final table: the texts carry units and extras for printing, the plain numbers
// are kept for the ratio.
struct Row
{
    QString figure;
    QString widget;
    QString baseline;
    double widgetValue;
    double baselineValue;
};

QVector<Row> rows;

void report(const QString &figure, double widget, double baseline, const QString &unit,
            int decimals, const QString &widgetExtra = {}, const QString &baselineExtra = {})
{
    const QString units = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    rows.append({figure, QString::number(widget, 'f', decimals) + units + widgetExtra,
                 QString::number(baseline, 'f', decimals) + units + baselineExtra, widget,
                 baseline});
    std::printf(".");
    std::fflush(stdout);
}

void printTable()
{
    std::printf("\n%-44s %22s %22s %8s\n", "figure", "widget", "baseline", "ratio");
    for (const Row &row : rows) {
        // A baseline of zero, such as a window that never repaints while idle, has no ratio and
        // shows a dash.
        const QString ratio = row.baselineValue > 0
                ? QString::number(row.widgetValue / row.baselineValue, 'f', 2)
                : QStringLiteral("-");
        std::printf("%-44s %22s %22s %8s\n", qPrintable(row.figure), qPrintable(row.widget),
                    qPrintable(row.baseline), qPrintable(ratio));
    }
}

// 1. Paints per second and CPU share of one core while nobody touches it.
void measureIdle(double seconds)
{
    // Index 0 holds the widget's figure, index 1 the bare window's.
    double paintRate[2] = {};
    double cpuShare[2] = {};
    for (bool widget : {true, false}) {
        auto window = makeWindow(widget ? Kind::Widget : Kind::Bare);
        PaintWatch watch;
        window->installEventFilter(&watch);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        // Lets the work of showing the window die down, so that the counters start from a quiet
        // state.
        QTest::qWait(300);

        watch.paints = 0;
        const qint64 cpu = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        const qint64 wall = nanoseconds(CLOCK_MONOTONIC);
        idleFor(seconds);
        // Divides by the time that really passed, not the time asked for. With 5 ms of CPU over 5
        // s, the share is 0.1 %.
        const double elapsed = (nanoseconds(CLOCK_MONOTONIC) - wall) / 1e9;
        paintRate[widget ? 0 : 1] = watch.paints / elapsed;
        cpuShare[widget ? 0 : 1] =
                100.0 * (nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / 1e9 / elapsed;
    }
    report("idle: repaints per second", paintRate[0], paintRate[1], "/s", 1);
    report("idle: CPU, % of one core", cpuShare[0], cpuShare[1], "%", 3);
}

// 2 and 3. Fresh processes: time from start to the end of the first paint,
// and peak resident memory then.
void measureFirstFrame(const QString &self, int runs)
{
    const QStringList kinds {QStringLiteral("widget"), QStringLiteral("bare"),
                             QStringLiteral("texts")};
    QMap<QString, QVector<double>> times;
    QMap<QString, QVector<double>> memory;
    // Each round starts every kind once, so a slow spell of the machine is spread over all of them
    // rather than falling on one.
    for (int run = 0; run < runs; ++run) {
        for (const QString &kind : kinds) {
            QProcess child;
            // Taken before the start, so the cost of creating the process is part of the figure.
            const qint64 start = nanoseconds(CLOCK_MONOTONIC);
            child.start(self, {QStringLiteral("--first-frame"), kind});
            child.waitForFinished(30000);
            // The child prints the end of its first paint in nanoseconds and its peak memory in
            // KiB. Any other number of fields counts as a failed run, which is reported and left
            // out of the medians.
            const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
            if (fields.size() != 2) {
                std::fprintf(stderr, "first-frame child failed: %s\n",
                             child.readAllStandardError().constData());
                continue;
            }
            // Nanoseconds become milliseconds, and below KiB become MiB.
            times[kind] << (fields[0].toLongLong() - start) / 1e6;
            memory[kind] << fields[1].toDouble() / 1024;
        }
    }
    // median() and spread() need at least one value, so a kind without a single good run drops all
    // the rows of this measurement.
    for (const QString &kind : kinds) {
        if (times[kind].isEmpty())
            return;
    }
    // The range in whole units: 41.2 and 43.8 give " (41-44)".
    auto spread = [](const QVector<double> &v) {
        return QStringLiteral(" (%1-%2)")
                .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 0)
                .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 0);
    };
    for (const QString &kind : {QStringLiteral("widget"), QStringLiteral("texts")}) {
        const QString what = kind == "widget" ? QString() : QStringLiteral(", texts only");
        report(QStringLiteral("time to first frame%1, median of %2").arg(what).arg(runs),
               median(times[kind]), median(times["bare"]), "ms", 1, spread(times[kind]),
               spread(times["bare"]));
        // The difference from the bare window, shown with an explicit plus: 61.5 against 40.0 MiB
        // gives "+21.5". A negative number brings its own sign.
        const double extra = median(memory[kind]) - median(memory["bare"]);
        report(QStringLiteral("peak memory at first frame%1").arg(what), median(memory[kind]),
               median(memory["bare"]), "MiB", 1,
               QStringLiteral(" (%1%2)").arg(extra < 0 ? "" : "+").arg(extra, 0, 'f', 1));
    }
}

// Runs in the fresh process that measureFirstFrame() starts. The hook ends the process at the
// first paint, so the event loop is not expected to return. An unknown or missing kind gets the
// bare window.
int firstFrameChild(const QString &kind)
{
    auto window = makeWindow(kind == "widget"          ? Kind::Widget
                                     : kind == "texts" ? Kind::Texts
                                                       : Kind::Bare);
    PaintWatch watch;
    watch.onPaintEnd = [&watch] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%lld %ld\n", static_cast<long long>(watch.lastEnd), usage.ru_maxrss);
        // _Exit() does not flush stdio, so without this the line could be lost in the pipe's
        // buffer. It also skips all destructors, which keeps teardown out of the run.
        std::fflush(stdout);
        std::_Exit(0);
    };
    window->installEventFilter(&watch);
    window->show();
    return QApplication::exec();
}

// 4. One full paint into an image.
double paintMicroseconds(QWidget &window, double scale, int repetitions)
{
    // The image has the device's pixels: 225 at scale 1.5 is 337.5, rounded to 338. The pixel
    // ratio set next lets the window still paint in its own 225 x 225 coordinates.
    QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QVector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        // Cleared outside the timed part, so each repetition starts from the same empty image at
        // no cost to the figure.
        image.fill(Qt::transparent);
        const qint64 start = nanoseconds(CLOCK_MONOTONIC);
        window.render(&image);
        times << (nanoseconds(CLOCK_MONOTONIC) - start) / 1e3;
    }
    return median(times);
}

void measurePaint(int repetitions)
{
    RoundProgress widget;
    auto baseline = makeWindow(Kind::Bare);
    widget.show();
    baseline->show();
    (void)QTest::qWaitForWindowExposed(&widget);
    (void)QTest::qWaitForWindowExposed(baseline.get());
    for (double scale : {1.0, 1.5}) {
        // Measured once per scale and used as the baseline of all three counts.
        const double bare = paintMicroseconds(*baseline, scale, repetitions);
        for (int count : {0, 3, 12}) {
            widget.parameterUpdate(count);
            report(QStringLiteral("one paint at scale %1, count %2").arg(scale).arg(count),
                   paintMicroseconds(widget, scale, repetitions), bare, "us", 1);
        }
    }
}

// 5. A click on the add button: from the press to the end of the paint that
// shows it, the process's CPU, and the time spent painting, children
// included, against the click reference's clicks at the same place.
void measureClick(int clicks)
{
    // Averages per click, except latency, which is a median; times are in microseconds. Index 0 is
    // the widget, index 1 the reference.
    struct Figures
    {
        double latency;
        double cpu;
        double paint;
        double paints;
    } figures[2] = {};
    for (Kind kind : {Kind::Widget, Kind::ClickReference}) {
        auto window = makeWindow(kind);
        PaintWatch watch;
        // Installed on the application, because a filter on the window alone would miss the paints
        // of its children.
        qApp->installEventFilter(&watch);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        window->activateWindow();
        QTest::qWait(200);
        QWidget *target = window.get();
        QPoint at(27, 192);
        // QTest sends the event straight to the widget it is given, so the child under the point
        // must be found here and the point turned into its coordinates. The reference has no
        // children and takes the click itself.
        if (QWidget *add = window->childAt(at)) {
            target = add;
            at = add->mapFrom(window.get(), at);
        }

        QVector<double> times;
        qint64 cpu = 0;
        // Reset only now, so that the paints of showing and activating the window are not counted.
        watch.paints = 0;
        watch.paintNs = 0;
        for (int i = 0; i < clicks; ++i) {
            const int before = watch.paints;
            const qint64 start = nanoseconds(CLOCK_MONOTONIC);
            const qint64 cpuStart = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
            QTest::mousePress(target, Qt::LeftButton, {}, at);
            // Handles what the press has queued, repaints included, before the release is sent;
            // the call after the release does the same for that half of the click.
            QCoreApplication::processEvents();
            QTest::mouseRelease(target, Qt::LeftButton, {}, at);
            QCoreApplication::processEvents();
            // Stops before the wait below, so CPU spent on late paints is left out, while the
            // watch still adds their number and time.
            cpu += nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
            times << (watch.paints > before ? (watch.lastEnd - start) / 1e3 : qQNaN());
            // Let any late paint of this click arrive before the next one.
            QTest::qWait(20);
        }
        qApp->removeEventFilter(&watch);
        // Totals are spread over the clicks: 30 paints in 20 clicks make 1.5 per click.
        figures[kind == Kind::Widget ? 0 : 1] = {median(times), cpu / 1e3 / clicks,
                                                 watch.paintNs / 1e3 / clicks,
                                                 double(watch.paints) / clicks};
    }
    const QString reference = QStringLiteral(" (reference)");
    report("click to frame, median", figures[0].latency, figures[1].latency, "us", 1, {},
           reference);
    report("CPU per click", figures[0].cpu, figures[1].cpu, "us", 1, {}, reference);
    report("painting per click, children included", figures[0].paint, figures[1].paint, "us", 1, {},
           reference);
    report("paints per click", figures[0].paints, figures[1].paints, "", 2, {}, reference);
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    // The platform is chosen when QApplication is constructed, so these variables must be set
    // before it. A named display overrides QT_QPA_PLATFORM; otherwise a value already set is kept,
    // and offscreen is only the default.
    const int display = arguments.indexOf(QStringLiteral("--display"));
    if (display >= 0 && display + 1 < arguments.size()) {
        qputenv("DISPLAY", arguments[display + 1].toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    Desktop::setUpHighDpi();
    QApplication app(argc, argv);

    // The child processes get no --display of their own: they inherit the variables set above and
    // so run on the same platform as their parent.
    const int child = arguments.indexOf(QStringLiteral("--first-frame"));
    if (child >= 0)
        return firstFrameChild(arguments.value(child + 1));

    const bool quick = arguments.contains(QStringLiteral("--quick"));
    std::printf("platform %s, %s run", qPrintable(QGuiApplication::platformName()),
                quick ? "quick" : "full");
    std::fflush(stdout);
    measureIdle(quick ? 1 : 5);
    // An odd number of runs, so with no failures the median is a time that was really measured.
    measureFirstFrame(QCoreApplication::applicationFilePath(), quick ? 3 : 21);
    measurePaint(quick ? 50 : 500);
    measureClick(quick ? 20 : 200);
    printTable();
    return 0;
}
