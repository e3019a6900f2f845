// Runs the real program on an X desktop with a window manager and a
// compositor (see session.sh), drives it with xdotool and checks what the
// screen shows.

#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QtMath>
#include <QtTest>

namespace {

// The desktop colour that session.sh sets, and what the panel shows over it.
const QColor desktop(128, 128, 128);
const QColor panel(78, 78, 78);
const QColor track(113, 113, 113);
const QColor white(255, 255, 255);
const QPoint windowOrigin(100, 100);

bool near(const QColor &actual, const QColor &expected, int tolerance = 4)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
            && qAbs(actual.green() - expected.green()) <= tolerance
            && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QImage screenshot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// A plain window of one colour that records the clicks it gets.
class Window : public QWidget
{
public:
    explicit Window(Qt::GlobalColor color)
        : color(color)
    { }
    int presses = 0;

protected:
    void paintEvent(QPaintEvent * /*event*/) override { QPainter(this).fillRect(rect(), color); }
    void mousePressEvent(QMouseEvent * /*event*/) override { ++presses; }

private:
    Qt::GlobalColor color;
};

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panelAtStartAndAfterClicks();
    void panelSizeFollowsScreenScale();
    void closeButtonEndsWithStatusZero();
    void staysAboveAnActivatedWindow();
    void clicksBesideThePanelReachTheWindowBeneath();
    void windowOffersItsIcon();
    void leftDragMovesThePanel();
    void rightDragLeavesThePanel();

private:
    // Screen pixel of a point given in the panel's logical pixels.
    QPoint screenPoint(QPointF logical) const { return windowOrigin + (logical * scale).toPoint(); }
    QColor pixel(const QImage &image, QPointF logical) const
    {
        return image.pixelColor(screenPoint(logical));
    }
    QPointF onRing(double degrees) const
    {
        const double radians = qDegreesToRadians(degrees);
        return {112.5 + 74.5 * qSin(radians), 124.5 - 74.5 * qCos(radians)};
    }
    void click(QPointF logical);
    QPoint windowPosition() const;
    bool waitForPixel(QPointF logical, const QColor &expected);

    double scale = 1;
    QProcess program;
    QString windowId;
};

void TestDesktop::initTestCase()
{
    QVERIFY2(!xdotool({QStringLiteral("version")}).isEmpty(), "xdotool is needed");
    // The program scales by the screen's dpi, fractions included.
    scale = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()) / 96.0;
    qInfo("screen scale factor %g", scale);
}

void TestDesktop::init()
{
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(WATER_COUNTER), QStringList());
    QVERIFY(program.waitForStarted());
    windowId = xdotool({"search", "--sync", "--onlyvisible", "--pid",
                        QString::number(program.processId())})
                       .section('\n', 0, 0);
    QVERIFY2(!windowId.isEmpty(), "the program shows no window");
    xdotool({"windowmove", "--sync", windowId, QString::number(windowOrigin.x()),
             QString::number(windowOrigin.y())});
    QVERIFY(waitForPixel({5, 5}, panel));
}

void TestDesktop::cleanup()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
}

void TestDesktop::click(QPointF logical)
{
    const QPoint at = screenPoint(logical);
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool TestDesktop::waitForPixel(QPointF logical, const QColor &expected)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        if (near(pixel(screenshot(), logical), expected))
            return true;
        QTest::qWait(50);
    }
    qWarning() << "at" << logical << "still" << pixel(screenshot(), logical) << "not" << expected;
    return false;
}

void TestDesktop::panelAtStartAndAfterClicks()
{
    QImage image = screenshot();
    const QList<QPair<QPointF, QColor>> atStart {
            {{112, 2}, panel},
            {{20, 124}, panel},
            {{112, 215}, panel},
            {{0, 0}, desktop},
            {{224, 224}, desktop},
            {{240, 100}, desktop},
            {{400, 400}, desktop},
            {onRing(0), track},
            {onRing(90), track},
            {onRing(180), track},
            {onRing(270), track},
            // Corners of the three buttons: no box behind the glyphs.
            {{16, 181}, panel},
            {{38, 203}, panel},
            {{181, 181}, panel},
            {{192, 192}, panel},
            {{181, 16}, panel},
            {{203, 38}, panel}};
    for (const auto &[point, color] : atStart)
        QVERIFY2(near(pixel(image, point), color),
                 qPrintable(QStringLiteral("at (%1, %2): %3")
                                    .arg(point.x())
                                    .arg(point.y())
                                    .arg(pixel(image, point).name())));
    const QRect captionBand(screenPoint({40, 10}), screenPoint({175, 40}));
    const QImage caption0 = image.copy(captionBand);

    for (int i = 0; i < 3; ++i)
        click({27, 192});
    QVERIFY(waitForPixel(onRing(125), white));
    image = screenshot();
    QVERIFY(near(pixel(image, onRing(10)), white));
    QVERIFY(near(pixel(image, onRing(90)), white));
    QVERIFY(near(pixel(image, onRing(145)), track));
    QVERIFY(near(pixel(image, onRing(270)), track));
    QVERIFY(image.copy(captionBand) != caption0);

    click({192, 192});
    QVERIFY(waitForPixel(onRing(90), track));
    image = screenshot();
    QVERIFY(near(pixel(image, onRing(10)), track));
    QCOMPARE(image.copy(captionBand), caption0);
}

void TestDesktop::panelSizeFollowsScreenScale()
{
    // The panel's right and bottom edges, 225 logical pixels from its corner.
    const QImage image = screenshot();
    const int edge = qFloor(225 * scale);
    for (int along : {60, 120}) {
        const int at = qRound(along * scale);
        QVERIFY(near(image.pixelColor(windowOrigin + QPoint(edge - 2, at)), panel));
        QVERIFY(near(image.pixelColor(windowOrigin + QPoint(edge + 1, at)), desktop));
        QVERIFY(near(image.pixelColor(windowOrigin + QPoint(at, edge - 2)), panel));
        QVERIFY(near(image.pixelColor(windowOrigin + QPoint(at, edge + 1)), desktop));
    }
}

void TestDesktop::closeButtonEndsWithStatusZero()
{
    click({192, 27});
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestDesktop::staysAboveAnActivatedWindow()
{
    Window other(Qt::darkGreen);
    other.setGeometry(QRect(screenPoint({-50, -50}), screenPoint({300, 300})));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    xdotool({"windowactivate", "--sync", QString::number(other.winId())});
    other.raise();
    QTRY_VERIFY(other.isActiveWindow());
    QTest::qWait(300);

    const QImage image = screenshot();
    // The panel darkens the green window beneath it.
    QVERIFY(near(pixel(image, {20, 124}), QColor(0, 78, 0)));
    QVERIFY(near(pixel(image, onRing(180)), QColor(50, 113, 50)));
    // Beside the panel the other window shows through.
    QVERIFY(near(pixel(image, {260, 124}), Qt::darkGreen));
}

void TestDesktop::clicksBesideThePanelReachTheWindowBeneath()
{
    Window beneath(Qt::darkBlue);
    beneath.setGeometry(QRect(screenPoint({250, 50}), screenPoint({450, 400})));
    beneath.show();
    QVERIFY(QTest::qWaitForWindowExposed(&beneath));
    // Put the program's window on top again; it covers `beneath` with its
    // transparent part.
    xdotool({"windowactivate", "--sync", windowId});
    QTest::qWait(300);

    click({300, 100});
    QTRY_COMPARE(beneath.presses, 1);
    click({400, 350});
    QTRY_COMPARE(beneath.presses, 2);
}

void TestDesktop::windowOffersItsIcon()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-id", windowId, "_NET_WM_ICON"});
    QVERIFY(xprop.waitForFinished());
    const QString icons = QString::fromUtf8(xprop.readAllStandardOutput());
    QVERIFY2(icons.contains("Icon (46 x 46):"), qPrintable(icons.left(200)));
}

QPoint TestDesktop::windowPosition() const
{
    const QStringList lines = xdotool({"getwindowgeometry", "--shell", windowId}).split('\n');
    QPoint position;
    for (const QString &line : lines) {
        if (line.startsWith("X="))
            position.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            position.setY(line.mid(2).toInt());
    }
    return position;
}

void TestDesktop::leftDragMovesThePanel()
{
    const QPoint grab = windowOrigin + QPoint(30, 40);
    xdotool({"mousemove", QString::number(grab.x()), QString::number(grab.y()), "mousedown", "1"});
    for (const QPoint &cursor :
         {QPoint(150, 170), QPoint(260, 200), QPoint(420, 330), QPoint(380, 300)}) {
        xdotool({"mousemove", QString::number(cursor.x()), QString::number(cursor.y())});
        QTRY_COMPARE(windowPosition(), cursor - QPoint(30, 40));
    }
    xdotool({"mouseup", "1"});
    xdotool({"mousemove", "500", "500"});
    QTest::qWait(200);
    QCOMPARE(windowPosition(), QPoint(350, 260));
    // The panel is drawn where the window now is, count unchanged.
    const QImage image = screenshot();
    QVERIFY(near(image.pixelColor(QPoint(350, 260) + QPoint(20, 124)), panel));
    QVERIFY(near(image.pixelColor(QPoint(350, 260) + onRing(180).toPoint()), track));
}

void TestDesktop::rightDragLeavesThePanel()
{
    const QPoint grab = windowOrigin + QPoint(30, 40);
    xdotool({"mousemove", QString::number(grab.x()), QString::number(grab.y()), "mousedown", "3",
             "mousemove", "300", "300", "mouseup", "3"});
    QTest::qWait(300);
    QCOMPARE(windowPosition(), windowOrigin);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
