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

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QThread>

#include <xcb/damage.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <sys/select.h>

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

// One X connection with DAMAGE and X-Resource, watching the windows that
// programs create.
class XDesktop
{
public:
    XDesktop()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "bench_x11: no X display\n");
            std::exit(1);
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const xcb_query_extension_reply_t *damage =
                xcb_get_extension_data(connection, &xcb_damage_id);
        const xcb_query_extension_reply_t *res = xcb_get_extension_data(connection, &xcb_res_id);
        if (!damage || !damage->present || !res || !res->present) {
            std::fprintf(stderr, "bench_x11: the X server lacks DAMAGE or X-Resource\n");
            std::exit(1);
        }
        damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                            nullptr));
        free(xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2),
                                         nullptr));
        const char name[] = "_NET_WM_PID";
        auto *atom = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        netWmPid = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(atom);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    ~XDesktop() { xcb_disconnect(connection); }

    // The process that made a window, as its _NET_WM_PID says; -1 if none.
    qint64 windowPid(xcb_window_t window)
    {
        auto *reply = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
        qint64 pid = -1;
        if (reply) {
            if (xcb_get_property_value_length(reply) == 4)
                pid = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
            free(reply);
        }
        return pid;
    }

    // Bytes of pixmaps the X server holds for the client that owns a window.
    double pixmapKiB(xcb_window_t window)
    {
        auto *reply = xcb_res_query_client_pixmap_bytes_reply(
                connection, xcb_res_query_client_pixmap_bytes(connection, window), nullptr);
        double bytes = 0;
        if (reply) {
            bytes = reply->bytes + double(reply->bytes_overflow) * 4294967296.0;
            free(reply);
        }
        return bytes / 1024;
    }

    // Waits for the first damage on a window of process `pid`, created after
    // this call; returns that window, or 0 after `timeoutMs`. Every new
    // window is watched; the window manager's frames are told apart by their
    // _NET_WM_PID when they are drawn, which Qt sets before it maps a window.
    xcb_window_t firstDamage(qint64 pid, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        watched.clear();
        while (timer.elapsed() < timeoutMs) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection);
            if (!event) {
                waitForEvent(timeoutMs - timer.elapsed());
                continue;
            }
            const int type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto *create = reinterpret_cast<xcb_create_notify_event_t *>(event);
                const xcb_damage_damage_t damage = xcb_generate_id(connection);
                xcb_damage_create(connection, damage, create->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(connection);
                watched.insert(create->window, damage);
            } else if (type == damageEvent) {
                const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                if (watched.contains(notify->drawable) && windowPid(notify->drawable) == pid) {
                    const xcb_window_t window = notify->drawable;
                    free(event);
                    return window;
                }
            }
            free(event);
        }
        return 0;
    }

    // Frames drawn on a window (damage reports, each acknowledged at once)
    // while xdotool runs `steps`, and for `settleMs` after.
    int countFrames(xcb_window_t window, const QStringList &steps, int settleMs)
    {
        const xcb_damage_damage_t damage = watched.value(window);
        // Empties the damage, so that the next drawing is reported anew.
        xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
        drain(damage);
        QProcess pointer;
        pointer.start(QStringLiteral("xdotool"), steps);
        int frames = 0;
        QElapsedTimer settled;
        while (pointer.state() != QProcess::NotRunning || !settled.isValid()
               || settled.elapsed() < settleMs) {
            waitForEvent(10);
            frames += drain(damage);
            if (pointer.state() != QProcess::NotRunning)
                pointer.waitForFinished(0);
            else if (!settled.isValid())
                settled.start();
        }
        return frames;
    }

    void forget()
    {
        for (xcb_damage_damage_t damage : std::as_const(watched))
            xcb_damage_destroy(connection, damage);
        watched.clear();
        xcb_flush(connection);
        drain(0);
    }

private:
    void waitForEvent(qint64 ms)
    {
        fd_set fds;
        FD_ZERO(&fds);
        const int fd = xcb_get_file_descriptor(connection);
        FD_SET(fd, &fds);
        const qint64 wait = qMax<qint64>(1, ms);
        timeval timeout {time_t(wait / 1000), suseconds_t(wait % 1000 * 1000)};
        select(fd + 1, &fds, nullptr, nullptr, &timeout);
    }

    // Handles what has arrived; counts and acknowledges reports on `damage`.
    int drain(xcb_damage_damage_t damage)
    {
        int reports = 0;
        roundTrip();
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == damageEvent) {
                const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                if (damage && notify->damage == damage) {
                    ++reports;
                    xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
                    xcb_flush(connection);
                }
            }
            free(event);
        }
        return reports;
    }

    void roundTrip()
    {
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    int damageEvent = 0;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    QMap<xcb_window_t, xcb_damage_damage_t> watched;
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
