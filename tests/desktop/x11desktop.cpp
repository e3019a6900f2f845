/*
 * Lets a test watch and steer a program's window from outside, through child processes of xdotool
 * and xprop and grabs of the screen. The tools' text comes back through run() and is parsed anew
 * at each query, so no window state is cached. Clicks and pixel reads go through screenPoint(),
 * which reckons from windowOrigin: the window has to stand there and scale be set first, while
 * geometry and stacking queries need windowId.
 */
#include "x11desktop.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QtMath>

namespace x11 {

QColor over(const QColor &top, int alpha, const QColor &beneath)
{
    const auto mix = [alpha](int a, int b) {
        // Dividing by 255.0 keeps the fraction for qRound: 0 at alpha 100 over 200 gives 31000 /
        // 255 = 121.57, so 122.
        return qRound((a * alpha + b * (255 - alpha)) / 255.0);
    };
    return {mix(top.red(), beneath.red()), mix(top.green(), beneath.green()),
            mix(top.blue(), beneath.blue())};
}

QColor sessionDesktop()
{
    const QStringList rgb = qEnvironmentVariable("SESSION_DESKTOP").split(' ');
    // An unset variable splits into one empty string, so it ends the run here too.
    if (rgb.size() != 3)
        qFatal("SESSION_DESKTOP is not set: run inside session.sh");
    return {rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()};
}

bool near(const QColor &actual, const QColor &expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
            && qAbs(actual.green() - expected.green()) <= tolerance
            && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

namespace {

    QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // A program that can't start, runs past 10 seconds or exits with an error gives the same
        // empty string as one that prints nothing.
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

} // namespace

QString xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

QString xprop(const QStringList &arguments)
{
    return run(QStringLiteral("xprop"), arguments);
}

QImage screenshot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

QRect workArea()
{
    // The value holds four numbers per desktop, and the first four are used. Without the property
    // there is no "=", so the split gives one empty string and the screen's geometry stands in.
    const QStringList numbers = xprop({"-root", "_NET_WORKAREA"}).section('=', 1).split(',');
    if (numbers.size() < 4)
        return QGuiApplication::primaryScreen()->geometry();
    return QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
}

bool matchesReference(const QImage &panel, double scale, int cups)
{
    const QString folder = qEnvironmentVariable("PANEL_REFERENCES");
    if (folder.isEmpty())
        return true;
    const QString path = QStringLiteral("%1/scale-%2-%3-cups.png").arg(folder).arg(scale).arg(cups);
    const QImage actual = panel.convertToFormat(QImage::Format_RGB32);
    if (qgetenv("PANEL_REFERENCES_WRITE") == "1")
        return actual.save(path);
    // Both sides are RGB32, so alpha plays no part in the comparison. A missing picture loads as a
    // null image, which counts as a difference.
    const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (expected == actual)
        return true;
    const QString saved = QDir::temp().filePath(QFileInfo(path).fileName());
    actual.save(saved);
    qWarning("%s differs from %s (saved as %s)", qPrintable(QFileInfo(path).fileName()),
             qPrintable(path), qPrintable(saved));
    return false;
}

QPointF PanelOnScreen::onRing(double degrees)
{
    const double radians = qDegreesToRadians(degrees);
    // Sine goes to x and minus cosine to y, as y grows downwards: 0 degrees gives (112.5, 50), 90
    // gives (187, 124.5).
    return {112.5 + 74.5 * qSin(radians), 124.5 - 74.5 * qCos(radians)};
}

void PanelOnScreen::click(QPointF logical) const
{
    const QPoint at = screenPoint(logical);
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

QRect PanelOnScreen::windowGeometry() const
{
    QMap<QString, int> values;
    // Lines read like "X=100". If xdotool fails, the lookups below find no keys and give an empty
    // rectangle at (0, 0).
    for (const QString &line : xdotool({"getwindowgeometry", "--shell", windowId}).split('\n'))
        values.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
    return {values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT")};
}

bool PanelOnScreen::windowAt(const QPoint &expected) const
{
    const int tolerance = scale == qRound(scale) ? 0 : 1;
    const QPoint d = windowPosition() - expected;
    return qAbs(d.x()) <= tolerance && qAbs(d.y()) <= tolerance;
}

QString PanelOnScreen::where() const
{
    const QPoint p = windowPosition();
    return QStringLiteral("window at (%1, %2)").arg(p.x()).arg(p.y());
}

namespace {

    // The managed windows, bottom first.
    QList<quint64> stackingOrder()
    {
        QList<quint64> order;
        const QString list =
                xprop({"-root", "-notype", "_NET_CLIENT_LIST_STACKING"}).section('#', 1);
        // Without the property the list is empty, and so is the order.
        for (const QString &id : list.split(',', Qt::SkipEmptyParts))
            order << id.trimmed().toULongLong(nullptr, 16);
        return order;
    }

} // namespace

bool PanelOnScreen::stackedAbove(WId other) const
{
    const QList<quint64> order = stackingOrder();
    // Base 0 takes the id in decimal or with a 0x prefix.
    const qsizetype panel = order.indexOf(windowId.toULongLong(nullptr, 0));
    const qsizetype beneath = order.indexOf(quint64(other));
    // indexOf gives -1 for an unlisted window; without the checks, a missing other window would
    // count as beneath the panel.
    return panel >= 0 && beneath >= 0 && panel > beneath;
}

QString PanelOnScreen::stacking() const
{
    QStringList ids;
    for (quint64 id : stackingOrder())
        ids << QString::number(id);
    return QStringLiteral("stacking, bottom first: %1; the panel is %2")
            .arg(ids.join(", "), windowId);
}

bool PanelOnScreen::waitForPixel(QPointF logical, const QColor &expected) const
{
    QElapsedTimer timer;
    timer.start();
    // A loaded machine may take seconds to start and draw the program.
    while (timer.elapsed() < 10000) {
        if (near(pixel(screenshot(), logical), expected))
            return true;
        // Waits with the event loop running, so the test's own windows can still repaint between
        // grabs.
        QTest::qWait(50);
    }
    qWarning() << "at" << logical << "still" << pixel(screenshot(), logical) << "not" << expected;
    return false;
}

Window::Window(Qt::GlobalColor color)
    : color(color)
{ }

void Window::paintEvent(QPaintEvent * /*event*/)
{
    QPainter(this).fillRect(rect(), color);
}

void Window::mousePressEvent(QMouseEvent * /*event*/)
{
    // Counts presses of any button, not releases; a double click adds two, since Qt's default
    // double-click handler calls this one.
    ++presses;
}

} // namespace x11
