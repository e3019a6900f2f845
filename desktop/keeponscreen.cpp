#include "keeponscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

KeepOnScreen::KeepOnScreen(QWidget &window)
    : QObject(&window)
    , window(window)
{
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, &KeepOnScreen::watch);
    // Once Qt has settled on the screens that remain.
    connect(qApp, &QGuiApplication::screenRemoved, this, &KeepOnScreen::keep, Qt::QueuedConnection);
}

void KeepOnScreen::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &KeepOnScreen::keep, Qt::QueuedConnection);
}

void KeepOnScreen::keep()
{
    const QRect panel = window.frameGeometry();
    QScreen *best = QGuiApplication::primaryScreen();
    int most = -1;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(panel))
            return;
        const QRect common = screen->geometry().intersected(panel);
        const int area = common.isEmpty() ? 0 : common.width() * common.height();
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    if (!best)
        return;
    // At a fractional scale the screen's logical size is rounded, up as
    // often as not: a pixel less keeps the panel whole.
    const qreal scale = best->devicePixelRatio();
    const int slack = qFuzzyCompare(scale, qreal(qRound(scale))) ? 0 : 1;
    const QRect room = best->availableGeometry().adjusted(0, 0, -slack, -slack);
    window.move(qBound(room.left(), panel.left(), room.right() + 1 - panel.width()),
                qBound(room.top(), panel.top(), room.bottom() + 1 - panel.height()));
}
