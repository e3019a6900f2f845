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

class TestRoundProgress : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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

    void buttons_data();
    void buttons();
    void closeButtonEndsEventLoop();

    void repaintsOnlyOnChange();
    void pointerPassingOverPaintsNothing();
    void clicksPaintNoChild();
    void clicksLeaveNoStalePixels_data();
    void clicksLeaveNoStalePixels();
    void repaintOverLastFrameIsWhole();

    void drag_data();
    void drag();
    void pressOnButtonStartsNoDrag();
    void releaseBesideButtonCancelsClick();

private:
    RoundProgress *widget = nullptr;
};

void TestRoundProgress::init()
{
    widget = new RoundProgress;
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
}

void TestRoundProgress::cleanup()
{
    delete widget;
    widget = nullptr;
}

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

void TestRoundProgress::buttons_data()
{
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("hollow");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<int>("countAfter");

    QTest::newRow("add") << QStringLiteral("✚") << QPoint(15, 180) << false
                         << QStringLiteral("加一杯") << 2 << 3;
    QTest::newRow("clear") << QStringLiteral("〇") << QPoint(180, 180) << true
                           << QStringLiteral("清零") << 5 << 0;
    QTest::newRow("close") << QStringLiteral("×") << QPoint(180, 15) << false
                           << QStringLiteral("退出") << 4 << 4;
}

void TestRoundProgress::buttons()
{
    QFETCH(QString, glyph);
    QFETCH(QPoint, position);
    QFETCH(bool, hollow);
    QFETCH(QString, name);
    QFETCH(int, countBefore);
    QFETCH(int, countAfter);

    QPushButton *b = button(*widget, glyph);
    QVERIFY(b);
    QCOMPARE(b->pos(), position);
    QVERIFY(b->width() <= 25 && b->height() <= 25);
    QCOMPARE(b->accessibleName(), name);

    const QImage image = render(*widget);
    const QRect box = b->geometry();

    // The white glyph at 70 % opacity over the panel: where it covers a whole
    // pixel, 70 % white over 30 % of the panel's black at alpha 100 gives
    // alpha 208. Thin strokes cover less, so the brightest pixel is near that.
    int brightest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            brightest = qMax(brightest, image.pixelColor(x, y).alpha());
    }
    QVERIFY2(brightest >= 190 && brightest <= 212,
             qPrintable(QStringLiteral("brightest glyph pixel has alpha %1").arg(brightest)));

    // Corners of the button and the inside of a hollow glyph show the bare panel.
    QList<QPoint> bare {box.topLeft() + QPoint(1, 1), box.topRight() + QPoint(-1, 1),
                        box.bottomLeft() + QPoint(1, -1), box.bottomRight() + QPoint(-1, -1)};
    if (hollow)
        bare << box.center();
    for (const QPoint &point : bare) {
        const QColor actual = image.pixelColor(point);
        QVERIFY2(near(actual, panelColor),
                 qPrintable(QStringLiteral("box behind the glyph at (%1, %2): %3")
                                    .arg(point.x())
                                    .arg(point.y())
                                    .arg(describe(actual))));
    }

    widget->parameterUpdate(countBefore);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(widget->count(), countAfter);
}

void TestRoundProgress::closeButtonEndsEventLoop()
{
    QPushButton *close = button(*widget, QStringLiteral("×"));
    QVERIFY(close);
    QTimer::singleShot(0, close, [close] { QTest::mouseClick(close, Qt::LeftButton); });
    // Ends a broken loop instead of hanging the test.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestRoundProgress::repaintsOnlyOnChange()
{
    PaintCounter counter;
    widget->installEventFilter(&counter);
    QTest::qWait(100);

    counter.paints = 0;
    QTest::qWait(300);
    QCOMPARE(counter.paints, 0);

    widget->parameterUpdate(widget->count());
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);

    // A press and a release, each handled on its own, as from a real mouse.
    QPushButton *add = button(*widget, QStringLiteral("✚"));
    QTest::mousePress(add, Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseRelease(add, Qt::LeftButton);
    QTRY_COMPARE(counter.paints, 1);
    QTest::qWait(100);
    QCOMPARE(counter.paints, 1);

    widget->parameterUpdate(7);
    QTRY_COMPARE(counter.paints, 2);
    QTest::qWait(100);
    QCOMPARE(counter.paints, 2);
}

// The pointer entering, crossing and leaving the panel and each button
// changes nothing visible, so it paints nothing.
void TestRoundProgress::pointerPassingOverPaintsNothing()
{
    PaintCounter counter;
    widget->installEventFilter(&counter);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(&counter);
    QTest::mouseMove(widget, QPoint(112, 5));
    QTest::qWait(100);
    counter.paints = 0;

    const QList<QPoint> path {{112, 120}, {27, 192}, {30, 195}, {112, 200}, {192, 192},
                              {112, 120}, {192, 27}, {112, 40}, {100, 100}};
    for (const QPoint &point : path) {
        QTest::mouseMove(widget, point);
        QTest::qWait(20);
    }
    QTest::mouseMove(widget, QPoint(300, 300));
    QTest::qWait(100);
    QCOMPARE(counter.paints, 0);
}

// A click changes the caption and the arc: the cup and the buttons, each
// with its opacity effect, are not painted again.
void TestRoundProgress::clicksPaintNoChild()
{
    // Wine repaints a window whole now and then, for reasons of its own.
    if (underWine())
        QSKIP("Wine repaints whole windows of its own accord");
    PaintCounter panel;
    PaintCounter children;
    widget->installEventFilter(&panel);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(&children);
    QTest::qWait(100);
    panel.paints = children.paints = 0;

    QPushButton *add = button(*widget, QStringLiteral("✚"));
    QPushButton *clear = button(*widget, QStringLiteral("〇"));
    for (QPushButton *pressed : {add, add, add, clear, add, clear}) {
        const int before = panel.paints;
        QTest::mouseClick(pressed, Qt::LeftButton);
        QTRY_VERIFY(panel.paints > before);
    }
    // From a full ring back to nothing, the whole ring.
    widget->parameterUpdate(12);
    widget->parameterUpdate(0);
    QTest::qWait(100);
    QCOMPARE(children.paints, 0);
}

void TestRoundProgress::clicksLeaveNoStalePixels_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::newRow("three adds") << QStringList {"add", "add", "add"};
    QTest::newRow("past a full ring")
            << QStringList {"add", "add", "add", "add", "add", "add", "add", "add", "add"};
    QTest::newRow("three adds, then back to zero") << QStringList {"add", "add", "add", "clear"};
    QTest::newRow("from a full ring to zero") << QStringList {"set 12", "clear"};
    QTest::newRow("from 9 to 10 cups, a wider caption") << QStringList {"set 9", "add"};
}

// Where the panel is repainted, and how often.
class RepaintRecorder : public QObject
{
public:
    int paints = 0;
    QRegion region;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent *>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

// A click repaints only what it changes. What the window then shows, the
// old picture with the repainted region painted anew, is what a whole new
// paint shows: the arc's caps and antialiasing and every stroke of the old
// and the new caption lie inside what it repaints.
void TestRoundProgress::clicksLeaveNoStalePixels()
{
    QFETCH(QStringList, operations);
    QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    RepaintRecorder recorder;
    widget->installEventFilter(&recorder);
    for (const QString &operation : operations) {
        const int before = recorder.paints;
        if (operation == "add")
            QTest::mouseClick(button(*widget, QStringLiteral("✚")), Qt::LeftButton);
        else if (operation == "clear")
            QTest::mouseClick(button(*widget, QStringLiteral("〇")), Qt::LeftButton);
        else
            widget->parameterUpdate(operation.section(' ', 1).toInt());
        QTRY_VERIFY(recorder.paints > before);
        // As the window's backing store does: the region cleared, as the
        // panel is translucent, then the panel and its children drawn there.
        QPainter clear(&shown);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.setClipRegion(recorder.region);
        clear.fillRect(shown.rect(), Qt::transparent);
        clear.end();
        widget->render(&shown, recorder.region.boundingRect().topLeft(), recorder.region);
        recorder.region = QRegion();
    }
    const QImage whole =
            widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.size(), whole.size());
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            if (shown.pixel(x, y) != whole.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) shows %3, a whole paint %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                                         .arg(whole.pixel(x, y), 8, 16, QLatin1Char('0'))));
        }
    }
}

// Qt 6.8's Wayland backing store copies the last frame into a fresh buffer
// and leaves it uncleared: a repaint there shows what a whole new paint
// shows, not the translucent panel over itself.
void TestRoundProgress::repaintOverLastFrameIsWhole()
{
    widget->parameterUpdate(3);
    const QImage whole =
            widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage shown = whole;
    widget->render(&shown);
    QCOMPARE(shown, whole);
}

void TestRoundProgress::drag_data()
{
    // Steps, separated by ';': "press L x,y", "move x,y", "release L x,y",
    // with L, R or M for the button and points on the screen. Moves carry
    // the buttons held at the time. "queued x,y" is a move that was queued
    // before the window's last moves took effect: its window position is
    // reckoned from where the window stood at the last step that was not.
    QTest::addColumn<QString>("steps");
    // Where the window has moved after each "move", from where it started.
    QTest::addColumn<QPolygon>("offsets");

    QTest::newRow("left drag keeps the grabbed point under the cursor")
            << "press L 330,240; move 350,270; move 310,290; move 500,220; release L 500,220"
            << QPolygon(QVector<QPoint> {{20, 30}, {-20, 50}, {170, -20}});
    QTest::newRow("right drag") << "press R 330,240; move 350,270; move 400,300; release R 400,300"
                                << QPolygon(QVector<QPoint> {{0, 0}, {0, 0}});
    QTest::newRow("middle drag") << "press M 330,240; move 350,270; move 400,300; release M 400,300"
                                 << QPolygon(QVector<QPoint> {{0, 0}, {0, 0}});
    QTest::newRow("right release does not end a left drag")
            << "press L 330,240; move 340,250; press R 340,250; release R 340,250; move 360,280;"
               "release L 360,280; move 390,290"
            << QPolygon(QVector<QPoint> {{10, 10}, {30, 40}, {30, 40}});
    QTest::newRow("a new left press starts from its own point")
            << "press L 330,240; move 340,250; release L 340,250; press L 400,300; move 390,310;"
               "release L 390,310"
            << QPolygon(QVector<QPoint> {{10, 10}, {0, 20}});
    QTest::newRow("a finished left drag leaves a right drag without effect")
            << "press L 330,240; move 340,250; release L 340,250; press R 340,250; move 380,290;"
               "release R 380,290; press M 340,250; move 300,200; release M 300,200"
            << QPolygon(QVector<QPoint> {{10, 10}, {10, 10}, {10, 10}});
    QTest::newRow("a burst of queued moves lands under the cursor")
            << "press L 330,240; move 340,250; queued 360,260; queued 400,300; queued 450,330;"
               "queued 520,400; release L 520,400"
            << QPolygon(QVector<QPoint> {{10, 10}, {30, 20}, {70, 60}, {120, 90}, {190, 160}});
    QTest::newRow("a queued burst back and forth")
            << "press L 330,240; queued 200,150; queued 100,100; queued 330,240; move 300,220;"
               "queued 900,700; release L 900,700"
            << QPolygon(
                       QVector<QPoint> {{-130, -90}, {-230, -140}, {0, 0}, {-30, -20}, {570, 460}});
}

void TestRoundProgress::drag()
{
    QFETCH(QString, steps);
    QFETCH(QPolygon, offsets);

    const QPoint start(300, 200);
    widget->move(start);
    QTRY_COMPARE(widget->pos(), start);

    const QMap<QString, Qt::MouseButton> buttonNames {
            {"L", Qt::LeftButton}, {"R", Qt::RightButton}, {"M", Qt::MiddleButton}};
    Qt::MouseButtons held;
    QPolygon actual;
    QPoint windowSeen = widget->pos();
    for (const QString &step : steps.split(';')) {
        const QStringList words = step.simplified().split(' ');
        const QStringList xy = words.last().split(',');
        const QPoint global(xy[0].toInt(), xy[1].toInt());
        // The window moves during a drag, so each event's local point comes
        // from the fixed screen point and the window's position as the
        // event's sender saw it.
        if (words[0] != "queued")
            windowSeen = widget->pos();
        const QPoint local = global - windowSeen;
        if (words[0] == "move" || words[0] == "queued") {
            QMouseEvent event(QEvent::MouseMove, local, global, Qt::NoButton, held, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
            actual << widget->pos() - start;
        } else {
            const Qt::MouseButton button = buttonNames.value(words[1]);
            const bool press = words[0] == "press";
            held = press ? held | button : held & ~button;
            QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                              global, button, held, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }
    QCOMPARE(actual, offsets);
}

void TestRoundProgress::pressOnButtonStartsNoDrag()
{
    QPushButton *add = button(*widget, QStringLiteral("✚"));
    const QPoint start = widget->pos();

    QTest::mousePress(add, Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, QPoint(100, 100), widget->mapToGlobal(QPoint(100, 100)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(add, Qt::LeftButton);

    QCOMPARE(widget->pos(), start);
    QCOMPARE(widget->count(), 1);
}

void TestRoundProgress::releaseBesideButtonCancelsClick()
{
    QPushButton *add = button(*widget, QStringLiteral("✚"));
    QTest::mousePress(add, Qt::LeftButton);
    QTest::mouseRelease(add, Qt::LeftButton, Qt::NoModifier, QPoint(40, -20));
    QCOMPARE(widget->count(), 0);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(widget->count(), 1);
}

QTEST_MAIN(TestRoundProgress)
#include "tst_roundprogress.moc"
