#ifndef X11DESKTOP_H
#define X11DESKTOP_H

// What the X11 desktop test reads of the screen and of the program's window,
// through xdotool, xprop and Qt's screen grabs, in session.sh's desktop.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace x11 {

// A colour at the given alpha over another.
QColor over(const QColor &top, int alpha, const QColor &beneath);
// The desktop colour that session.sh sets (SESSION_DESKTOP, "r g b").
QColor sessionDesktop();
bool near(const QColor &actual, const QColor &expected, int tolerance = 4);

// Their output, or nothing when they fail.
QString xdotool(const QStringList &arguments);
QString xprop(const QStringList &arguments);
QImage screenshot();
// The root window's _NET_WORKAREA, or the screen without one.
QRect workArea();

// The panel as it looked when its reference pictures were taken, pixel for
// pixel, where the test is given them (PANEL_REFERENCES: a folder of
// scale-<scale>-<cups>-cups.png for this desktop's fonts and Qt);
// PANEL_REFERENCES_WRITE=1 takes them anew.
bool matchesReference(const QImage &panel, double scale, int cups);

// Where the test puts the program's window before each check.
const QPoint windowOrigin(100, 100);

// The program's window on the screen, at the screen's scale; points are
// given in the panel's logical pixels.
class PanelOnScreen
{
public:
    // Screen pixel of a point given in the panel's logical pixels.
    QPoint screenPoint(QPointF logical) const { return windowOrigin + (logical * scale).toPoint(); }
    QColor pixel(const QImage &image, QPointF logical) const
    {
        return image.pixelColor(screenPoint(logical));
    }
    // A point on the middle of the ring's stroke, clockwise from 12 o'clock.
    static QPointF onRing(double degrees);
    void click(QPointF logical) const;
    QRect windowGeometry() const;
    QPoint windowPosition() const { return windowGeometry().topLeft(); }
    // Whether the window's corner is at a screen point. At a fractional
    // scale the window can only be placed on whole logical pixels, so one
    // device pixel off is as close as it gets.
    bool windowAt(const QPoint &expected) const;
    QString where() const;
    // Whether the window manager stacks the window above another, by the
    // root window's _NET_CLIENT_LIST_STACKING.
    bool stackedAbove(WId other) const;
    QString stacking() const;
    // Whether the point shows the colour within a bound; says what it
    // shows instead.
    bool waitForPixel(QPointF logical, const QColor &expected) const;

    double scale = 1;
    QString windowId;
};

// A plain window of one colour that records the clicks it gets.
class Window : public QWidget
{
public:
    explicit Window(Qt::GlobalColor color);
    int presses = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Qt::GlobalColor color;
};

} // namespace x11

#endif // X11DESKTOP_H
