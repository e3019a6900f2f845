#include "roundprogress.h"

#include <QPushButton>
#include <QtMath>
#include <QtTest>

#include <limits>

namespace {

const QColor clearColor(0, 0, 0, 0);
const QColor panelColor(0, 0, 0, 100);
// White at alpha 50 over the panel's black at alpha 100.
const QColor trackColor(98, 98, 98, 130);
const QColor whiteColor(255, 255, 255, 255);

// Unpremultiplied rounding loses a little on translucent pixels.
bool near(const QColor &actual, const QColor &expected, int tolerance = 4)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
            && qAbs(actual.green() - expected.green()) <= tolerance
            && qAbs(actual.blue() - expected.blue()) <= tolerance
            && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

QString describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
}

// The widget as drawn on a screen with the given scale factor.
QImage render(QWidget &widget, double scale = 1)
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image.convertToFormat(QImage::Format_ARGB32);
}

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

QPushButton *button(RoundProgress &widget, const QString &glyph)
{
    const auto buttons = widget.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == glyph)
            return b;
    }
    return nullptr;
}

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
    void caption();
    void scaledPanel_data();
    void scaledPanel();

    void buttons_data();
    void buttons();
    void closeButtonEndsEventLoop();

    void repaintsOnlyOnChange();

    void drag_data();
    void drag();
    void pressOnButtonStartsNoDrag();
    void releaseBesideButtonCancelsClick();

private:
    RoundProgress *widget = nullptr;
};

void TestRoundProgress::init()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support setting window masks");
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
    // The spacer label makes the automatic size larger than the panelColor, but
    // only the panelColor takes the mouse.
    QVERIFY(widget->width() > 225 && widget->height() > 225);
    QCOMPARE(widget->mask(), QRegion(0, 0, 225, 225));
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
    QTest::newRow("right of the panelColor") << QPoint(225, 100) << clearColor;
    QTest::newRow("below the panelColor") << QPoint(100, 225) << clearColor;
    QTest::newRow("far outside") << QPoint(400, 400) << clearColor;
    QTest::newRow("trackColor at 12 o'clock") << onRing(0) << trackColor;
    QTest::newRow("trackColor at 3 o'clock") << onRing(90) << trackColor;
    QTest::newRow("trackColor at 6 o'clock") << onRing(180) << trackColor;
    QTest::newRow("trackColor at 9 o'clock") << onRing(270) << trackColor;
    QTest::newRow("inside the trackColor's stroke") << onRing(90) + QPoint(3, 0) << trackColor;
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
}

void TestRoundProgress::caption()
{
    // The caption band, left of the close button.
    const QRect band(0, 0, 175, 50);
    widget->parameterUpdate(3);
    const QImage three = render(*widget).copy(band);
    QCOMPARE(render(*widget).copy(band), three);

    bool hasWhiteText = false;
    for (int y = 0; y < band.height() && !hasWhiteText; ++y) {
        for (int x = 0; x < band.width() && !hasWhiteText; ++x)
            hasWhiteText = near(three.pixelColor(x, y), whiteColor, 8);
    }
    QVERIFY(hasWhiteText);

    widget->click_add();
    QVERIFY(render(*widget).copy(band) != three);
    widget->parameterUpdate(3);
    QCOMPARE(render(*widget).copy(band), three);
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
    QVERIFY(near(image.pixelColor(edge - 2, across), panelColor));
    QVERIFY(near(image.pixelColor(edge + 1, across), clearColor));
    QVERIFY(near(image.pixelColor(across, edge - 2), panelColor));
    QVERIFY(near(image.pixelColor(across, edge + 1), clearColor));
    const QPointF threeOClock = QPointF(112.5 + 74.5, 124.5) * scale;
    QVERIFY(near(image.pixelColor(threeOClock.toPoint()), trackColor));
}

void TestRoundProgress::buttons_data()
{
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("hollow");
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<int>("countAfter");

    QTest::newRow("add") << QStringLiteral("✚") << QPoint(15, 180) << false << 2 << 3;
    QTest::newRow("clear") << QStringLiteral("〇") << QPoint(180, 180) << true << 5 << 0;
    QTest::newRow("close") << QStringLiteral("×") << QPoint(180, 15) << false << 4 << 4;
}

void TestRoundProgress::buttons()
{
    QFETCH(QString, glyph);
    QFETCH(QPoint, position);
    QFETCH(bool, hollow);
    QFETCH(int, countBefore);
    QFETCH(int, countAfter);

    QPushButton *b = button(*widget, glyph);
    QVERIFY(b);
    QCOMPARE(b->pos(), position);
    QVERIFY(b->width() <= 25 && b->height() <= 25);
    QVERIFY(!b->accessibleName().isEmpty());

    const QImage image = render(*widget);
    const QRect box = b->geometry();

    // The white glyph at 70 % opacity over the panel; a thin stroke never
    // covers a whole pixel, so look for light rather than for pure white.
    bool glyphVisible = false;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            glyphVisible = glyphVisible || (c.alpha() > 150 && c.red() > 150);
        }
    }
    QVERIFY2(glyphVisible, "no bright glyph pixel in the button");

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

void TestRoundProgress::drag_data()
{
    // Steps, separated by ';': "press L x,y", "move x,y", "release L x,y",
    // with L, R or M for the button and points on the screen. Moves carry
    // the buttons held at the time.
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
    for (const QString &step : steps.split(';')) {
        const QStringList words = step.simplified().split(' ');
        const QStringList xy = words.last().split(',');
        const QPoint global(xy[0].toInt(), xy[1].toInt());
        // The window moves during a drag, so each event's local point comes
        // from the fixed screen point and the window's position right now.
        const QPoint local = global - widget->pos();
        if (words[0] == "move") {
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
