// Where a panel that places itself goes when a drag ends: whole on the output
// the pointer is on, or the nearest one, over layouts with gaps.

#include "desktop/outputs.h"

#include <QtTest>

using Layout = QList<QRect>;
Q_DECLARE_METATYPE(Layout)

namespace {

const QSize panel(225, 225);

// A 1280 x 1024 output left of a taller 1920 x 1080 one: below the first,
// from y 1024 to 1080, no output covers the layout.
const Layout unequal {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};

} // namespace

// Qt Test pairs each slot with the one of the same name plus "_data" and runs it once per row, so
// the names must change together. Layouts are plain rectangles, so no result depends on the
// machine's screens.
class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void released_data();
    void released();
    void held_data();
    void held();
    void middle();
    void noOutputs();
};

void TestPlacement::released_data()
{
    QTest::addColumn<Layout>("outputs");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("whole on its output")
            << unequal << QPoint(300, 300) << QPoint(200, 200) << QPoint(200, 200);
    QTest::newRow("across the border, back whole on the pointer's output")
            << unequal << QPoint(1300, 500) << QPoint(1200, 400) << QPoint(1280, 400);
    QTest::newRow("on the right output's first column")
            << unequal << QPoint(1280, 500) << QPoint(1200, 400) << QPoint(1280, 400);
    // Pixel 1279 still belongs to the left output, whose right edge is 0 + 1280. The panel's
    // corner can go no further right than 1280 - 225 = 1055.
    QTest::newRow("on the left output's last column")
            << unequal << QPoint(1279, 500) << QPoint(1200, 400) << QPoint(1055, 400);
    QTest::newRow("past the layout's right edge")
            << unequal << QPoint(3190, 500) << QPoint(3100, 400) << QPoint(2975, 400);
    QTest::newRow("past the top left")
            << unequal << QPoint(5, 5) << QPoint(-40, -30) << QPoint(0, 0);
    // The pointer is 37 pixels below the left output's last row, 1023, and 80 left of the taller
    // output, so the left one wins. Both axes are then pulled back: x to 1055, y to 1024 - 225 =
    // 799.
    QTest::newRow("in the gap below the shorter output, nearer it")
            << unequal << QPoint(1200, 1060) << QPoint(1100, 950) << QPoint(1055, 799);
    // Here the taller output is 10 pixels away and the shorter one 47.
    QTest::newRow("in the gap, nearer the taller output")
            << unequal << QPoint(1270, 1070) << QPoint(1200, 900) << QPoint(1280, 855);
    QTest::newRow("an output left of the origin")
            << Layout {{-1920, 0, 1920, 1080}, {0, 0, 1280, 1024}} << QPoint(-10, 500)
            << QPoint(-100, 400) << QPoint(-225, 400);
    // The pointer is 77 pixels below the upper output's last row and 100 left of the lower output,
    // so the panel goes up although its corner was near the border.
    QTest::newRow("outputs one above the other, offset")
            << Layout {{0, 0, 1280, 1024}, {500, 1024, 1920, 1080}} << QPoint(400, 1100)
            << QPoint(300, 1000) << QPoint(300, 799);
}

// As a drag ends: the output nearest the pointer, then the panel whole on it.
void TestPlacement::released()
{
    QFETCH(Layout, outputs);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, corner);
    QFETCH(QPoint, placed);
    const int output = Outputs::nearest(outputs, pointer);
    // Stops the row before -1, the answer for an empty layout, could index the list.
    QVERIFY(output >= 0);
    QCOMPARE(Outputs::inside(outputs[output], corner, panel), placed);
}

// A pointer that its device moves on where the compositor holds it.
void TestPlacement::held_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<qreal>("pixel");
    QTest::addColumn<QPointF>("at");
    QTest::newRow("on an output") << QPointF(300, 300) << QPointF(340.5, 290) << 1.0
                                  << QPointF(340.5, 290);
    QTest::newRow("across the border")
            << QPointF(1270, 500) << QPointF(1300, 500) << 1.0 << QPointF(1300, 500);
    QTest::newRow("on into the right edge")
            << QPointF(3100, 500) << QPointF(3400, 520) << 1.0 << QPointF(3199, 520);
    // With a pixel of 0.5 the last position inside is 3200 - 0.5, not 3199.
    QTest::newRow("held on the last of two device pixels")
            << QPointF(3100, 500) << QPointF(3400, 520) << 0.5 << QPointF(3199.5, 520);
    QTest::newRow("into the gap below the shorter output")
            << QPointF(600, 1000) << QPointF(610, 1050) << 1.0 << QPointF(610, 1023);
    // The start matters here: the output nearest the target (1000, 1070) is the shorter one, 47
    // pixels above, yet the pointer stays on the taller output it came from, at its first column.
    QTest::newRow("along the taller output's bottom")
            << QPointF(2000, 1070) << QPointF(1000, 1070) << 1.0 << QPointF(1280, 1070);
    QTest::newRow("past the top left")
            << QPointF(5, 5) << QPointF(-40, -30) << 1.0 << QPointF(0, 0);
}

void TestPlacement::held()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(qreal, pixel);
    QFETCH(QPointF, at);
    QCOMPARE(Outputs::held(unequal, from, to, pixel), at);
}

void TestPlacement::middle()
{
    // (1920 - 225) / 2 = 847.5 and (1080 - 225) / 2 = 427.5, both rounded down; x also carries the
    // output's own offset of 1280.
    QCOMPARE(Outputs::middle(unequal[1], panel), QPoint(1280 + 847, 427));
}

void TestPlacement::noOutputs()
{
    QCOMPARE(Outputs::nearest({}, QPoint(10, 10)), -1);
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
