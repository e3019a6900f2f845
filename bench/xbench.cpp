// Measures what a user of the water-cup panel waits for and pays on a real X
// desktop, all run as separate programs, alternating, against
//  - a bare Qt window with default settings;
//  - the texts window: the panel's texts in two plain labels, without
//    OpenGL; what showing those texts costs any Qt program (start-up reads
//    every installed font into Qt's font database);
//  - the click reference: the panel's own picture without its children,
//    repainting the caption's band and the ring's box on a click;
//  - Qt's Shaped Clock example:
//   tests/desktop/session.sh build/bench_x11 [--quick] [--runs N] WATER_COUNTER [SHAPED_CLOCK]
// Runs inside a desktop of session.sh (Xvfb, openbox, xcompmgr), whose
// SESSION_XSERVER_PID and SESSION_COMPOSITOR_PID name the processes whose
// CPU counts too. Prints figures only; it asserts nothing. The windows are
// bench_window's, from beside bench_x11.
//   bench_x11 [...] --through wine --windows BENCH_WINDOW_EXE WATER_COUNTER_EXE
// measures Windows programs under Wine the same way (no Shaped Clock).

#include "xdesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QThread>

#include <xcb/res.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

const char *const defaultShapedClock =
        "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets/widgets/shapedclock/shapedclock";

// CPU time a process has used, in milliseconds, to the nanosecond.
double cpuMilliseconds(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble() / 1e6;
}

// A field of /proc/PID/status or smaps_rollup, in KiB.
double procKiB(qint64 pid, const char *file, const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).simplified().split(' ').value(0).toDouble();
    }
    return 0;
}

void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(60000);
}

QStringList moveTo(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

struct Figures
{
    double firstFrame = 0; // ms from exec to the first damage on its window
    double startCpu = 0;   // the program's CPU until then, ms: mostly fonts
    double residentKiB = 0;
    double privateKiB = 0;
    double serverPixmapKiB = 0;
    double idleProgram = 0; // ms of CPU per minute
    double idleServer = 0;
    double idleCompositor = 0;
    double clickProgram = 0; // ms of CPU per click
    double clickServer = 0;
    double dragProgram = 0; // ms of CPU per 1,000 moves
    double dragServer = 0;
    double hoverFrames = 0; // frames drawn while the pointer passes over
};

qint64 environmentPid(const char *name)
{
    return qEnvironmentVariableIntValue(name);
}

struct Subject
{
    QString name;
    QString program;
    QStringList arguments;
    // Where on the window a click lands on something, relative to its corner.
    QPoint clickAt;
    // Where a press starts a drag.
    QPoint grabAt;
};

std::optional<Figures> measure(XDesktop &display, const Subject &subject, bool quick)
{
    const qint64 server = environmentPid("SESSION_XSERVER_PID");
    const qint64 compositor = environmentPid("SESSION_COMPOSITOR_PID");
    const QPoint corner(100, 100);

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(subject.program, subject.arguments);
    if (!process.waitForStarted())
        return std::nullopt;
    const xcb_window_t window = display.firstDamage(process.processId(), 20000);
    Figures f;
    f.firstFrame = clock.nsecsElapsed() / 1e6;
    f.startCpu = cpuMilliseconds(process.processId());
    const auto stop = [&] {
        display.forget();
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    };
    if (!window) {
        std::fprintf(stderr, "bench_x11: %s drew nothing\n", qPrintable(subject.name));
        stop();
        return std::nullopt;
    }
    const QString id = QString::number(window);
    xdotool({"windowmove", "--sync", id, QString::number(corner.x()), QString::number(corner.y())});
    xdotool(moveTo({1000, 700}));
    QThread::msleep(quick ? 300 : 1000);

    const qint64 pid = process.processId();
    f.residentKiB = procKiB(pid, "status", "VmRSS");
    f.privateKiB = procKiB(pid, "smaps_rollup", "Private_Clean")
            + procKiB(pid, "smaps_rollup", "Private_Dirty");
    f.serverPixmapKiB = display.pixmapKiB(window);

    // Idle: nobody touches anything.
    const double idleSeconds = quick ? 1 : 5;
    double program0 = cpuMilliseconds(pid);
    double server0 = cpuMilliseconds(server);
    const double compositor0 = cpuMilliseconds(compositor);
    QThread::msleep(int(idleSeconds * 1000));
    f.idleProgram = (cpuMilliseconds(pid) - program0) * 60 / idleSeconds;
    f.idleServer = (cpuMilliseconds(server) - server0) * 60 / idleSeconds;
    f.idleCompositor = (cpuMilliseconds(compositor) - compositor0) * 60 / idleSeconds;

    // A pass of the pointer: in from the left, over the buttons' corners and
    // the panel, out at the top.
    QStringList pass;
    for (const QPoint &p : {QPoint(-20, 192), QPoint(27, 192), QPoint(112, 192), QPoint(192, 192),
                            QPoint(192, 112), QPoint(192, 27), QPoint(112, 27), QPoint(112, -20)})
        pass << moveTo(corner + p) << QStringLiteral("sleep") << QStringLiteral("0.05");
    f.hoverFrames = display.countFrames(window, pass, 300);

    // Clicks.
    const int clicks = quick ? 10 : 50;
    xdotool(moveTo(corner + subject.clickAt));
    program0 = cpuMilliseconds(pid);
    server0 = cpuMilliseconds(server);
    xdotool({"click", "--repeat", QString::number(clicks), "--delay", "30", "1"});
    QThread::msleep(200);
    f.clickProgram = (cpuMilliseconds(pid) - program0) / clicks;
    f.clickServer = (cpuMilliseconds(server) - server0) / clicks;

    // A drag of 1,000 moves as fast as they come, back and forth.
    QStringList drag = moveTo(corner + subject.grabAt);
    drag << QStringLiteral("mousedown") << QStringLiteral("1");
    const QPoint start = corner + subject.grabAt;
    for (int i = 1; i <= 1000; ++i) {
        const int phase = i % 200;
        const int step = phase < 100 ? phase : 200 - phase;
        drag << moveTo(start + QPoint(3 * step, 2 * step));
    }
    drag << QStringLiteral("mouseup") << QStringLiteral("1");
    program0 = cpuMilliseconds(pid);
    server0 = cpuMilliseconds(server);
    xdotool(drag);
    QThread::msleep(300);
    f.dragProgram = cpuMilliseconds(pid) - program0;
    f.dragServer = cpuMilliseconds(server) - server0;

    stop();
    return f;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString cell(const QVector<double> &values, int decimals)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
            .arg(median(values), 0, 'f', decimals)
            .arg(*low, 0, 'f', decimals)
            .arg(*high, 0, 'f', decimals);
}

QString ratio(const QVector<double> &values, const QVector<double> &baseline)
{
    if (values.isEmpty() || baseline.isEmpty() || median(baseline) <= 0)
        return QStringLiteral("-");
    return QString::number(median(values) / median(baseline), 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool quick = arguments.removeAll(QStringLiteral("--quick")) > 0;
    int runs = quick ? 3 : 15;
    const int runsAt = arguments.indexOf(QStringLiteral("--runs"));
    if (runsAt >= 0) {
        runs = arguments.value(runsAt + 1).toInt();
        arguments.removeAt(runsAt);
        arguments.removeAt(runsAt);
    }
    const auto option = [&arguments](const QString &name, const QString &otherwise) {
        const int at = arguments.indexOf(name);
        if (at < 0 || at + 1 >= arguments.size())
            return otherwise;
        QString value = arguments.takeAt(at + 1);
        arguments.removeAt(at);
        return value;
    };
    const QString through = option(QStringLiteral("--through"), QString());
    const QString windows = option(QStringLiteral("--windows"),
                                   QFileInfo(QString::fromLocal8Bit(argv[0]))
                                           .dir()
                                           .filePath(QStringLiteral("bench_window")));
    if (arguments.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_x11 [--quick] [--runs N] WATER_COUNTER [SHAPED_CLOCK]\n"
                     "       bench_x11 [--quick] [--runs N] --through wine --windows "
                     "BENCH_WINDOW_EXE WATER_COUNTER_EXE\n");
        return 2;
    }
    const QString shapedClock = arguments.value(1, QString::fromLatin1(defaultShapedClock));
    // A program, or the same through a launcher such as wine.
    const auto run = [&through](const QString &program, QStringList arguments) {
        if (through.isEmpty())
            return std::make_pair(program, arguments);
        arguments.prepend(program);
        return std::make_pair(through, arguments);
    };
    const auto window = [&run, &windows](const char *kind) {
        return run(windows, {QLatin1String(kind)});
    };

    // The water counter adds a cup at (27, 192) and is dragged by its panel.
    // The others get the same clicks; the Shaped Clock is dragged by its face.
    QVector<Subject> subjects;
    const auto add = [&subjects](const QString &name,
                                 const std::pair<QString, QStringList> &command, QPoint clickAt,
                                 QPoint grabAt) {
        subjects.append({name, command.first, command.second, clickAt, grabAt});
    };
    add(QStringLiteral("water-counter"), run(arguments[0], {}), {27, 192}, {112, 60});
    add(QStringLiteral("bare Qt %1 window").arg(QT_VERSION_MAJOR), window("--bare-window"),
        {27, 192}, {112, 60});
    add(QStringLiteral("texts window"), window("--texts-window"), {27, 192}, {112, 60});
    add(QStringLiteral("click reference"), window("--click-reference"), {27, 192}, {112, 60});
    if (through.isEmpty())
        add(QStringLiteral("Shaped Clock"), run(shapedClock, {}), {100, 40}, {100, 40});

    XDesktop display;
    QMap<QString, QVector<Figures>> results;
    std::printf("%d runs of each program, alternating", runs);
    std::fflush(stdout);
    for (int run = 0; run < runs; ++run) {
        for (const Subject &subject : subjects) {
            if (const auto figures = measure(display, subject, quick))
                results[subject.name] << *figures;
            std::printf(".");
            std::fflush(stdout);
        }
    }
    std::printf("\n\n");

    struct Figure
    {
        const char *name;
        double Figures::*member;
        int decimals;
    };
    const Figure figures[] = {
            {"first frame on screen, ms", &Figures::firstFrame, 1},
            {"CPU to the first frame, program, ms", &Figures::startCpu, 1},
            {"resident memory, MiB", &Figures::residentKiB, 1},
            {"private memory, MiB", &Figures::privateKiB, 1},
            {"X server pixmaps for the client, KiB", &Figures::serverPixmapKiB, 0},
            {"idle CPU per minute, program, ms", &Figures::idleProgram, 2},
            {"idle CPU per minute, X server, ms", &Figures::idleServer, 2},
            {"idle CPU per minute, compositor, ms", &Figures::idleCompositor, 2},
            {"CPU per click, program, ms", &Figures::clickProgram, 2},
            {"CPU per click, X server, ms", &Figures::clickServer, 2},
            {"CPU per 1,000 drag moves, program, ms", &Figures::dragProgram, 1},
            {"CPU per 1,000 drag moves, X server, ms", &Figures::dragServer, 1},
            {"frames per hover pass", &Figures::hoverFrames, 1},
    };
    // Each program's figures, then the panel's against each of the others.
    std::printf("%-40s", "figure (median, range)");
    for (const Subject &subject : subjects)
        std::printf(" %22s", qPrintable(subject.name.left(22)));
    std::printf("\n");
    QVector<QMap<QString, QVector<double>>> table;
    for (const Figure &figure : figures) {
        QMap<QString, QVector<double>> values;
        const bool memory =
                figure.member == &Figures::residentKiB || figure.member == &Figures::privateKiB;
        for (const Subject &subject : subjects) {
            for (const Figures &f : results.value(subject.name))
                values[subject.name] << (memory ? f.*figure.member / 1024 : f.*figure.member);
        }
        std::printf("%-40s", figure.name);
        for (const Subject &subject : subjects)
            std::printf(" %22s", qPrintable(cell(values[subject.name], figure.decimals)));
        std::printf("\n");
        table << values;
    }
    std::printf("\n%-40s", "water-counter against");
    for (const Subject &subject : subjects.mid(1))
        std::printf(" %22s", qPrintable(subject.name.left(22)));
    std::printf("\n");
    for (int i = 0; i < table.size(); ++i) {
        std::printf("%-40s", figures[i].name);
        for (const Subject &subject : subjects.mid(1))
            std::printf(" %22s",
                        qPrintable(ratio(table[i][subjects[0].name], table[i][subject.name])));
        std::printf("\n");
    }
    return 0;
}
