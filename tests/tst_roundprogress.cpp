// The panel's picture, pixel for pixel: the window, the rounded panel, the
// ring and its arc at each count, the caption, the cup, at any scale.

#include "testhelpers.h"

#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QtTest>

#include <limits>

using namespace panel;

namespace {

// A point on the middle of the ring's stroke, `degrees` clockwise from 12 o'clock.
QPoint onRing(double degrees)
{
    const double radians = qDegreesToRadians(degrees);
    return QPoint(qFloor(112.5 + 74.5 * qSin(radians)), qFloor(124.5 - 74.5 * qCos(radians)));
}

// Degrees between two directions on the ring.
int apart(int a, int b)
{
    const int d = qAbs(a - b) % 360;
    return qMin(d, 360 - d);
}

// The pixels that differ from the bare panel inside a rectangle.
QRect drawnWithin(const QImage &image, const QRect &area)
{
    QRect drawn;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!near(image.pixelColor(x, y), panelColor, 8))
                drawn |= QRect(x, y, 1, 1);
        }
    }
    return drawn;
}

// The panel as it should be drawn without its child controls: the rounded
// panel, the faint ring, one eighth of a white ring per cup clockwise from
// 12 o'clock, and the caption in its font and rectangle. Drawn through the
// same widget rendering as the panel; children added to it draw on it as on
// the panel.
class PanelReference : public QWidget
{
public:
    PanelReference(int cups, QString caption)
        : cups(cups)
        , caption(std::move(caption))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(225, 225);
    }

protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(panelColor);
        painter.drawRoundedRect(QRect(0, 0, 225, 225), 10, 10);

        const QRectF ring(38, 50, 149, 149);
        QPen pen(QColor(255, 255, 255, 50), 8, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(ring, 0, 5760);
        pen.setColor(whiteColor);
        painter.setPen(pen);
        painter.drawArc(ring, 1440, int(qBound(-5760.0, -720.0 * cups, 5760.0)));

        painter.setFont(QFont(QStringLiteral("微软雅黑"), 13));
        painter.setPen(whiteColor);
        painter.drawText(QRectF(0, 0, 225, 50), Qt::AlignCenter, caption);
    }

private:
    int cups;
    QString caption;
};

} // namespace

class TestRoundProgress : public PanelTest
{
    Q_OBJECT

private slots:
    void countOperations_data();
    void countOperations();

    void window();
    void panel_data();
    void panel();
    void arc_data();
    void arc();
    void caption_data();
    void caption();
    void cup();
    void scaledPanel_data();
    void scaledPanel();
};

void TestRoundProgress::countOperations_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<int>("expected");

    const int max = std::numeric_limits<int>::max();
    QStringList eight;
    for (int i = 0; i < 8; ++i)
        eight << "add";

    QTest::newRow("start") << QStringList() << 0;
    QTest::newRow("eight adds close the ring") << eight << 8;
    QTest::newRow("a ninth add goes on") << (eight << "add") << 9;
    QTest::newRow("clear at 0") << QStringList {"clear"} << 0;
    QTest::newRow("clear at 9") << (eight << "add"
                                          << "clear")
                                << 0;
    QTest::newRow("set then add") << QStringList {"set 5", "add"} << 6;
    QTest::newRow("add stops at the maximum")
            << QStringList {QStringLiteral("set %1").arg(max), "add"} << max;
    QTest::newRow("set negative then add") << QStringList {"set -3", "add"} << -2;
}

void TestRoundProgress::countOperations()
{
    QFETCH(QStringList, operations);
    QFETCH(int, expected);

    for (const QString &operation : operations) {
        if (operation == "add")
            widget->click_add();
        else if (operation == "clear")
            widget->click_clear();
        else
            widget->parameterUpdate(operation.section(' ', 1).toInt());
    }
    QCOMPARE(widget->count(), expected);
}

void TestRoundProgress::window()
{
    QCOMPARE(widget->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
             Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QVERIFY(widget->isWindow());
    QVERIFY(widget->testAttribute(Qt::WA_TranslucentBackground));
    // The window is the panel, and fixed, so that tiling compositors float it.
    QCOMPARE(widget->size(), QSize(225, 225));
    QCOMPARE(widget->minimumSize(), QSize(225, 225));
    QCOMPARE(widget->maximumSize(), QSize(225, 225));
    for (const QWidget *child : widget->findChildren<QWidget *>()) {
        if (underWine() && qobject_cast<const QLabel *>(child)) {
            qInfo("Under Wine the colour emoji has no glyph metrics: the cup's extent is not "
                  "checked");
            continue;
        }
        QVERIFY2(widget->rect().contains(child->geometry()) || child->size().isEmpty(),
                 child->metaObject()->className());
    }
}

void TestRoundProgress::panel_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("top-left corner is rounded") << QPoint(0, 0) << clearColor;
    QTest::newRow("top-right corner is rounded") << QPoint(224, 0) << clearColor;
    QTest::newRow("bottom-left corner is rounded") << QPoint(0, 224) << clearColor;
    QTest::newRow("bottom-right corner is rounded") << QPoint(224, 224) << clearColor;
    QTest::newRow("inside the top-left corner") << QPoint(5, 5) << panelColor;
    QTest::newRow("top edge") << QPoint(112, 0) << panelColor;
    QTest::newRow("left of the ring") << QPoint(20, 124) << panelColor;
    QTest::newRow("right of the ring") << QPoint(215, 124) << panelColor;
    QTest::newRow("below the ring") << QPoint(112, 215) << panelColor;
    QTest::newRow("right edge") << QPoint(224, 100) << panelColor;
    QTest::newRow("bottom edge") << QPoint(100, 224) << panelColor;
    QTest::newRow("track at 12 o'clock") << onRing(0) << trackColor;
    QTest::newRow("track at 3 o'clock") << onRing(90) << trackColor;
    QTest::newRow("track at 6 o'clock") << onRing(180) << trackColor;
    QTest::newRow("track at 9 o'clock") << onRing(270) << trackColor;
    QTest::newRow("inside the track's stroke") << onRing(90) + QPoint(3, 0) << trackColor;
    QTest::newRow("just outside the trackColor") << onRing(90) + QPoint(6, 0) << panelColor;
    QTest::newRow("just inside the trackColor") << onRing(90) - QPoint(6, 0) << panelColor;
}

void TestRoundProgress::panel()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);

    const QColor actual = render(*widget).pixelColor(point);
    QVERIFY2(near(actual, expected),
             qPrintable(
                     QStringLiteral("%1 instead of %2").arg(describe(actual), describe(expected))));
}

void TestRoundProgress::arc_data()
{
    QTest::addColumn<int>("count");
    // The whiteColor part of the ring, in degrees clockwise from 12 o'clock.
    QTest::addColumn<int>("whiteFrom");
    QTest::addColumn<int>("whiteTo");

    QTest::newRow("0: no arc, not even a dot") << 0 << 0 << 0;
    QTest::newRow("1: to half past one") << 1 << 0 << 45;
    QTest::newRow("2: to 3 o'clock") << 2 << 0 << 90;
    QTest::newRow("4: to 6 o'clock") << 4 << 0 << 180;
    QTest::newRow("6: to 9 o'clock") << 6 << 0 << 270;
    QTest::newRow("8: closed") << 8 << 0 << 360;
    QTest::newRow("12: still closed") << 12 << 0 << 360;
    QTest::newRow("largest count: closed") << std::numeric_limits<int>::max() << 0 << 360;
    QTest::newRow("-2: counter-clockwise to 9 o'clock") << -2 << 270 << 360;
    QTest::newRow("smallest count: closed") << std::numeric_limits<int>::min() << 0 << 360;
}

void TestRoundProgress::arc()
{
    QFETCH(int, count);
    QFETCH(int, whiteFrom);
    QFETCH(int, whiteTo);

    widget->parameterUpdate(count);
    const QImage image = render(*widget);
    const bool partial = whiteTo - whiteFrom > 0 && whiteTo - whiteFrom < 360;
    for (int degrees = 0; degrees < 360; degrees += 15) {
        // The round caps reach about 3 degrees past each end.
        if (partial && (apart(degrees, whiteFrom) < 6 || apart(degrees, whiteTo) < 6))
            continue;
        const bool isWhite = degrees >= whiteFrom && degrees < whiteTo;
        const QColor actual = image.pixelColor(onRing(degrees));
        const QColor &expected = isWhite ? whiteColor : trackColor;
        QVERIFY2(near(actual, expected),
                 qPrintable(QStringLiteral("at %1 degrees: %2 instead of %3")
                                    .arg(degrees)
                                    .arg(describe(actual), describe(expected))));
    }

    // Pixel for pixel as the panel should be, below the caption and away
    // from the child controls; a gradient pen and a plain one may round a
    // translucent pixel differently by one or two.
    PanelReference reference(count, QString());
    const QImage expected = render(reference);
    QRegion controls;
    for (const QWidget *child : widget->findChildren<QWidget *>())
        controls += child->geometry();
    for (int y = 45; y < 225; ++y) {
        for (int x = 0; x < 225; ++x) {
            if (controls.contains(QPoint(x, y)))
                continue;
            QVERIFY2(near(image.pixelColor(x, y), expected.pixelColor(x, y), 2),
                     qPrintable(QStringLiteral("at (%1, %2): %3 instead of %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(describe(image.pixelColor(x, y)),
                                             describe(expected.pixelColor(x, y)))));
        }
    }
}

void TestRoundProgress::caption_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0 << QStringLiteral("今天第0杯水");
    QTest::newRow("3") << 3 << QStringLiteral("今天第3杯水");
    QTest::newRow("12") << 12 << QStringLiteral("今天第12杯水");
    QTest::newRow("largest") << std::numeric_limits<int>::max()
                             << QStringLiteral("今天第2147483647杯水");
}

// The caption band shows exactly the expected text, drawn in the caption's
// font and rectangle over the panel.
void TestRoundProgress::caption()
{
    QFETCH(int, count);
    QFETCH(QString, text);

    // Above the ring's stroke and left of the close button.
    const QRect band(0, 0, 175, 45);
    PanelReference reference(count, text);
    widget->parameterUpdate(count);
    QCOMPARE(render(*widget).copy(band), render(reference).copy(band));
}

// The cup sits inside the ring, where the label puts it, drawn as a plain
// label with the cup's font draws it there, and in colour.
void TestRoundProgress::cup()
{
    PanelReference reference(0, QStringLiteral("今天第0杯水"));
    auto *label = new QLabel(QStringLiteral("🥛"), &reference);
    label->setFont(QFont(QStringLiteral("黑体"), 45, QFont::Normal, false));
    // The glyph on the baseline of the label's first family, as Qt 5 and
    // Qt 6 up to 6.8 put it: later ones lay an all-emoji line out by the
    // emoji font's ascent alone, which would lift it.
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    label->move(73, 76 + qRound(QFontMetricsF(label->font()).ascent() - line.ascent()));
    label->adjustSize();
    const QRect insideRing(64, 76, 97, 97);
    const QImage image = render(*widget);
    const QImage expected = render(reference);
    const QRect drawn = drawnWithin(image, insideRing);
    QCOMPARE(drawn, drawnWithin(expected, insideRing));
    QCOMPARE(image.copy(insideRing), expected.copy(insideRing));
    bool coloured = false;
    for (int y = drawn.top(); y <= drawn.bottom() && !coloured; ++y) {
        for (int x = drawn.left(); x <= drawn.right() && !coloured; ++x) {
            const QColor c = image.pixelColor(x, y);
            coloured = qAbs(c.red() - c.blue()) > 40;
        }
    }
    if (underWine()) {
        qInfo("Wine draws no colour emoji: the cup's colour is not checked");
        return;
    }
    QVERIFY2(coloured, "the cup is not drawn in colour");
}

void TestRoundProgress::scaledPanel_data()
{
    QTest::addColumn<double>("scale");

    QTest::newRow("100 %") << 1.0;
    QTest::newRow("125 %") << 1.25;
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("200 %") << 2.0;
}

// At a fractional scale the panel covers exactly that many device pixels.
void TestRoundProgress::scaledPanel()
{
    QFETCH(double, scale);

    const QImage image = render(*widget, scale);

    const int edge = qFloor(225 * scale);
    const int across = qRound(100 * scale);
    QCOMPARE(image.size(), QSize(qRound(225 * scale), qRound(225 * scale)));
    QVERIFY(near(image.pixelColor(edge - 2, across), panelColor));
    QVERIFY(near(image.pixelColor(across, edge - 2), panelColor));
    QVERIFY(near(image.pixelColor(qRound(5 * scale), qRound(5 * scale)), panelColor));
    QVERIFY(near(image.pixelColor(0, 0), clearColor));
    const QPointF threeOClock = QPointF(112.5 + 74.5, 124.5) * scale;
    QVERIFY(near(image.pixelColor(threeOClock.toPoint()), trackColor));
}

QTEST_MAIN(TestRoundProgress)
#include "tst_roundprogress.moc"
