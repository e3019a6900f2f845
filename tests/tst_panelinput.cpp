// The panel's buttons and its drag with the mouse, as Qt delivers them: each
// button's place, look, name and effect, and a drag that keeps the grabbed
// point under the cursor whatever order the moves come in.

#include "testhelpers.h"

#include <QtTest>

using namespace panel;

class TestPanelInput : public PanelTest
{
    Q_OBJECT

private slots:
    void buttons_data();
    void buttons();
    void closeButtonEndsEventLoop();

    void drag_data();
    void drag();
    void pressOnButtonStartsNoDrag();
    void releaseBesideButtonCancelsClick();
};

void TestPanelInput::buttons_data()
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

void TestPanelInput::buttons()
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

void TestPanelInput::closeButtonEndsEventLoop()
{
    QPushButton *close = button(*widget, QStringLiteral("×"));
    QVERIFY(close);
    QTimer::singleShot(0, close, [close] { QTest::mouseClick(close, Qt::LeftButton); });
    // Ends a broken loop instead of hanging the test.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestPanelInput::drag_data()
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

void TestPanelInput::drag()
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

void TestPanelInput::pressOnButtonStartsNoDrag()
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

void TestPanelInput::releaseBesideButtonCancelsClick()
{
    QPushButton *add = button(*widget, QStringLiteral("✚"));
    QTest::mousePress(add, Qt::LeftButton);
    QTest::mouseRelease(add, Qt::LeftButton, Qt::NoModifier, QPoint(40, -20));
    QCOMPARE(widget->count(), 0);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(widget->count(), 1);
}

QTEST_MAIN(TestPanelInput)
#include "tst_panelinput.moc"
