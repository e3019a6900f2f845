/*
 * Finds a program's window by its first drawing and counts later drawings, through DAMAGE reports
 * on one X connection. The constructor asks for news of windows created under the root;
 * firstDamage attaches a damage to each and keeps it in a map, where countFrames looks it up, so
 * firstDamage has to come first. Call forget before measuring the next program: firstDamage
 * empties the map without destroying the damages in it.
 */
#include "xdesktop.h"

#include <QElapsedTimer>
#include <QProcess>

#include <xcb/res.h>

#include <sys/select.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

XDesktop::XDesktop()
{
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bench_x11: no X display\n");
        std::exit(1);
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    const xcb_query_extension_reply_t *res = xcb_get_extension_data(connection, &xcb_res_id);
    if (!damage || !damage->present || !res || !res->present) {
        std::fprintf(stderr, "bench_x11: the X server lacks DAMAGE or X-Resource\n");
        std::exit(1);
    }
    damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                        nullptr));
    free(xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
    // The length leaves out the closing NUL: 11 characters are sent.
    const char name[] = "_NET_WM_PID";
    auto *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    netWmPid = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

qint64 XDesktop::windowPid(xcb_window_t window)
{
    // Asks for one 32-bit unit at most. A window without the property gives length 0, a failed
    // request no reply; both leave -1.
    auto *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
    qint64 pid = -1;
    if (reply) {
        if (xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
        free(reply);
    }
    return pid;
}

double XDesktop::pixmapKiB(xcb_window_t window)
{
    auto *reply = xcb_res_query_client_pixmap_bytes_reply(
            connection, xcb_res_query_client_pixmap_bytes(connection, window), nullptr);
    double bytes = 0;
    if (reply) {
        // The overflow counts whole 4 GiB: 1 with 1024 bytes over makes 4294968320 bytes, or
        // 4194305 KiB.
        bytes = reply->bytes + double(reply->bytes_overflow) * 4294967296.0;
        free(reply);
    }
    return bytes / 1024;
}

xcb_window_t XDesktop::firstDamage(qint64 pid, int timeoutMs)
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
            // Reports once when the damage turns from empty to non-empty, then stays silent until
            // it is subtracted.
            xcb_damage_create(connection, damage, create->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            // Sent at once, as the wait below flushes nothing and the window could be drawn
            // unwatched.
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

int XDesktop::countFrames(xcb_window_t window, const QStringList &steps, int settleMs)
{
    const xcb_damage_damage_t damage = watched.value(window);
    // Empties the damage, so that the next drawing is reported anew.
    xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
    drain(damage);
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"), steps);
    int frames = 0;
    QElapsedTimer settled;
    // Runs until settleMs after xdotool has ended; the timer stays invalid until then. With no
    // event loop, waitForFinished(0) is what lets QProcess notice the exit.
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

void XDesktop::forget()
{
    for (xcb_damage_damage_t damage : std::as_const(watched))
        xcb_damage_destroy(connection, damage);
    watched.clear();
    xcb_flush(connection);
    // Throws away what is still queued, so the next program starts with no old events.
    drain(0);
}

void XDesktop::waitForEvent(qint64 ms)
{
    fd_set fds;
    FD_ZERO(&fds);
    const int fd = xcb_get_file_descriptor(connection);
    FD_SET(fd, &fds);
    // At least 1 ms, even when the caller's time has run out. 1500 ms becomes 1 s and 500000 µs.
    const qint64 wait = qMax<qint64>(1, ms);
    timeval timeout {time_t(wait / 1000), suseconds_t(wait % 1000 * 1000)};
    select(fd + 1, &fds, nullptr, nullptr, &timeout);
}

int XDesktop::drain(xcb_damage_damage_t damage)
{
    int reports = 0;
    // The server answers in order, so events it sent before this reply are queued by now.
    roundTrip();
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        if ((event->response_type & 0x7f) == damageEvent) {
            const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (damage && notify->damage == damage) {
                ++reports;
                // Drawings that come before this reaches the server merge into the report just
                // counted.
                xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
                xcb_flush(connection);
            }
        }
        free(event);
    }
    return reports;
}

void XDesktop::roundTrip()
{
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
