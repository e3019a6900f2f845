#ifndef TESTHELPERS_H
#define TESTHELPERS_H

// What the unit tests share: colours of the panel, pixel comparison with a
// small tolerance, rendering the widget and finding its buttons.

#include "roundprogress.h"

#include <QEvent>
#include <QImage>
#include <QLibrary>
#include <QPushButton>
#include <QTest>
#include <QtMath>

namespace panel {

// Whether the Windows build runs under Wine, which draws no colour emoji:
// there the cup is neither coloured nor measured as on Windows.
inline bool underWine()
{
#ifdef Q_OS_WIN
    return QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

const QColor clearColor(0, 0, 0, 0);
const QColor panelColor(0, 0, 0, 100);
// White at alpha 50 over the panel's black at alpha 100.
const QColor trackColor(98, 98, 98, 130);
const QColor whiteColor(255, 255, 255, 255);

// Unpremultiplied rounding loses a little on translucent pixels.
inline bool near(const QColor &actual, const QColor &expected, int tolerance = 4)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
            && qAbs(actual.green() - expected.green()) <= tolerance
            && qAbs(actual.blue() - expected.blue()) <= tolerance
            && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

inline QString describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
}

// The widget as drawn on a screen with the given scale factor.
inline QImage render(QWidget &widget, double scale = 1)
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image.convertToFormat(QImage::Format_ARGB32);
}

inline QPushButton *button(QWidget &widget, const QString &glyph)
{
    const auto buttons = widget.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == glyph)
            return b;
    }
    return nullptr;
}

// Counts the paint events of the objects it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A test of a panel shown anew for each test function: `widget`.
class PanelTest : public QObject
{
    Q_OBJECT

protected:
    RoundProgress *widget = nullptr;

private slots:
    void init()
    {
        widget = new RoundProgress;
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
    }
    void cleanup()
    {
        delete widget;
        widget = nullptr;
    }
};

} // namespace panel

#endif // TESTHELPERS_H
