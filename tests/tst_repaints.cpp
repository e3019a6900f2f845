// What the panel repaints, and that it is enough: nothing while idle or
// hovered, no child on a click, and a click's repaint showing what a whole
// new paint shows.

#include "testhelpers.h"

#include <QPainter>
#include <QtTest>

using namespace panel;

class TestRepaints : public PanelTest
{
    Q_OBJECT

private slots:
    void repaintsOnlyOnChange();
    void pointerPassingOverPaintsNothing();
    void clicksPaintNoChild();
    void clicksLeaveNoStalePixels_data();
    void clicksLeaveNoStalePixels();
    void repaintOverLastFrameIsWhole();
};

void TestRepaints::repaintsOnlyOnChange()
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
void TestRepaints::pointerPassingOverPaintsNothing()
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
void TestRepaints::clicksPaintNoChild()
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

void TestRepaints::clicksLeaveNoStalePixels_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::newRow("three adds") << QStringList {"add", "add", "add"};
    QTest::newRow("past a full ring")
            << QStringList {"add", "add", "add", "add", "add", "add", "add", "add", "add"};
    QTest::newRow("three adds, then back to zero") << QStringList {"add", "add", "add", "clear"};
    QTest::newRow("from a full ring to zero") << QStringList {"set 12", "clear"};
    // The arc's start at 12 o'clock already white before the ring fills, so
    // that a clear that left that wedge out would show it stale.
    QTest::newRow("from a full ring to zero, the arc's start drawn first")
            << QStringList {"add", "set 12", "clear"};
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
void TestRepaints::clicksLeaveNoStalePixels()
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
void TestRepaints::repaintOverLastFrameIsWhole()
{
    widget->parameterUpdate(3);
    const QImage whole =
            widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage shown = whole;
    widget->render(&shown);
    QCOMPARE(shown, whole);
}

QTEST_MAIN(TestRepaints)
#include "tst_repaints.moc"
