// Runs the real program on an X desktop with a window manager and a
// compositor (see session.sh), drives it with xdotool and checks what the
// screen shows.

#include "x11desktop.h"

#include <QProcess>
#include <QScreen>
#include <QtMath>
#include <QtTest>

using namespace x11;

// What the panel shows over session.sh's desktop: black at alpha 100, and on
// it the track, white at alpha 50.
const QColor desktop = sessionDesktop();
const QColor panel = over(Qt::black, 100, desktop);
const QColor track = over(Qt::white, 50, panel);
const QColor white(255, 255, 255);

class TestDesktop : public QObject, private PanelOnScreen
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void panelAtStartAndAfterClicks();
    void panelSizeFollowsScreenScale();
    void closeButtonEndsWithStatusZero();
    void staysAboveAnActivatedWindow();
    void clicksBesideThePanelReachTheWindowBeneath();
    void windowOffersItsIcon();
    void leftDragMovesThePanel();
    void burstDragLandsUnderTheCursor();
    void dragsToEveryCornerOfTheWorkArea();
    void rightDragLeavesThePanel();
    void windowIsThePanel();
    void windowIsFramelessAndAbove();
    void startsWithoutWaylandSupport();
    void backOnTheScreenWhenItShrinks();

private:
    void stopProgram();

    QProcess program;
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
    // A test whose set-up failed is not cleaned up; its program ends here,
    // and no button stays held from a drag that failed half-way.
    stopProgram();
    xdotool({"mouseup", "1", "mouseup", "3"});
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program scales itself, whatever this test does.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
    program.setProcessEnvironment(environment);
    // Another way to start it, such as Wine with the Windows program.
    if (qEnvironmentVariableIsSet("DESKTOP_TEST_PROGRAM"))
        program.start(qEnvironmentVariable("DESKTOP_TEST_PROGRAM"),
                      {qEnvironmentVariable("DESKTOP_TEST_ARGUMENTS")});
    else
        program.start(QStringLiteral(WATER_COUNTER), QStringList());
    QVERIFY(program.waitForStarted());
    // xdotool's search fails outright when a window goes away during it, so
    // it is asked again until the window is there.
    QElapsedTimer timer;
    timer.start();
    windowId.clear();
    // Wine can take many seconds to start a program on a loaded machine.
    while (windowId.isEmpty() && timer.elapsed() < 30000) {
        windowId =
                xdotool({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                        .section('\n', 0, 0);
        if (windowId.isEmpty())
            QTest::qWait(50);
    }
    QVERIFY2(!windowId.isEmpty(), "the program shows no window");
    // Until its first frame the window may still be placed by the program
    // (Wine places a Windows program's window itself once it shows), which
    // would undo the move below.
    const bool compositor = qgetenv("SESSION_COMPOSITOR") != "none";
    if (compositor)
        QTRY_VERIFY_WITH_TIMEOUT(
                near(screenshot().pixelColor(windowPosition() + QPoint(5, 5) * scale), panel),
                10000);
    xdotool({"windowmove", "--sync", windowId, QString::number(windowOrigin.x()),
             QString::number(windowOrigin.y())});
    QTRY_VERIFY2_WITH_TIMEOUT(windowPosition() == windowOrigin, qPrintable(where()), 10000);
    // Without a compositor the translucent parts show no fixed colour.
    if (compositor)
        QVERIFY(waitForPixel({5, 5}, panel));
}

void TestDesktop::cleanup()
{
    stopProgram();
}

void TestDesktop::cleanupTestCase()
{
    stopProgram();
}

void TestDesktop::stopProgram()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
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
            {{300, 300}, desktop},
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
    const QRect whole(screenPoint({0, 0}), screenPoint({225, 225}));
    const QImage panel0 = image.copy(whole);

    for (int i = 0; i < 3; ++i)
        click({27, 192});
    QVERIFY(waitForPixel(onRing(125), white));
    image = screenshot();
    QVERIFY(near(pixel(image, onRing(10)), white));
    QVERIFY(near(pixel(image, onRing(90)), white));
    QVERIFY(near(pixel(image, onRing(145)), track));
    QVERIFY(near(pixel(image, onRing(270)), track));
    QVERIFY(image.copy(captionBand) != caption0);
    QVERIFY(matchesReference(panel0, scale, 0));
    QVERIFY(matchesReference(image.copy(whole), scale, 3));

    click({192, 192});
    QVERIFY(waitForPixel(onRing(90), track));
    image = screenshot();
    QVERIFY(near(pixel(image, onRing(10)), track));
    QCOMPARE(image.copy(captionBand), caption0);
    // Back at zero the panel is as it started, to the pixel: a click
    // repaints only what it changes, and leaves nothing behind.
    QCOMPARE(image.copy(whole), panel0);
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
    QTRY_VERIFY2_WITH_TIMEOUT(stackedAbove(other.winId()), qPrintable(stacking()), 10000);
    // The panel darkens the green window beneath it, once the compositor draws it there.
    const QColor green(Qt::darkGreen);
    QTRY_VERIFY_WITH_TIMEOUT(near(pixel(screenshot(), {20, 124}), over(Qt::black, 100, green)),
                             10000);
    const QImage image = screenshot();
    QVERIFY(near(pixel(image, onRing(180)), over(Qt::white, 50, over(Qt::black, 100, green))));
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
    QTRY_VERIFY2_WITH_TIMEOUT(stackedAbove(beneath.winId()), qPrintable(stacking()), 10000);

    click({300, 100});
    QTRY_COMPARE(beneath.presses, 1);
    click({400, 350});
    QTRY_COMPARE(beneath.presses, 2);
}

void TestDesktop::windowOffersItsIcon()
{
    const QString icons = xprop({"-id", windowId, "_NET_WM_ICON"});
    // Wine hands X the icon at Windows' large icon size instead.
    const QString size = qEnvironmentVariable("DESKTOP_TEST_ICON_SIZE", QStringLiteral("46 x 46"));
    QVERIFY2(icons.contains(QStringLiteral("Icon (%1):").arg(size)), qPrintable(icons.left(200)));
}

void TestDesktop::leftDragMovesThePanel()
{
    const QPoint grab = windowOrigin + QPoint(30, 40);
    xdotool({"mousemove", QString::number(grab.x()), QString::number(grab.y()), "mousedown", "1"});
    for (const QPoint &cursor :
         {QPoint(150, 170), QPoint(260, 200), QPoint(420, 330), QPoint(380, 300)}) {
        xdotool({"mousemove", QString::number(cursor.x()), QString::number(cursor.y())});
        QTRY_VERIFY2(windowAt(cursor - QPoint(30, 40)), qPrintable(where()));
    }
    xdotool({"mouseup", "1"});
    xdotool({"mousemove", "500", "500"});
    QTest::qWait(200);
    QVERIFY2(windowAt(QPoint(350, 260)), qPrintable(where()));
    // The panel is drawn where the window now is, count unchanged.
    if (qgetenv("SESSION_COMPOSITOR") == "none")
        return;
    const QImage image = screenshot();
    const QPoint corner = windowPosition();
    QVERIFY(near(image.pixelColor(corner + (QPointF(20, 124) * scale).toPoint()), panel));
    QVERIFY(near(image.pixelColor(corner + (onRing(180) * scale).toPoint()), track));
}

// Motion events that arrive in a burst, before the window's earlier moves
// have taken effect, still leave the grabbed point under the cursor.
void TestDesktop::burstDragLandsUnderTheCursor()
{
    const QPoint grab = windowOrigin + QPoint(30, 40);
    QStringList chain {"mousemove", QString::number(grab.x()), QString::number(grab.y()),
                       "mousedown", "1"};
    QPoint cursor = grab;
    for (int i = 1; i <= 60; ++i) {
        cursor = grab + QPoint(i * 9, i * 6);
        chain << "mousemove" << QString::number(cursor.x()) << QString::number(cursor.y());
    }
    for (int i = 1; i <= 30; ++i) {
        cursor = grab + QPoint(540 - i * 15, 360 - i * 4);
        chain << "mousemove" << QString::number(cursor.x()) << QString::number(cursor.y());
    }
    chain << "mouseup"
          << "1";
    xdotool(chain);
    QTRY_VERIFY2(windowAt(cursor - QPoint(30, 40)), qPrintable(where()));
    QTest::qWait(200);
    QVERIFY2(windowAt(cursor - QPoint(30, 40)), qPrintable(where()));
}

// Window managers that keep windows inside the work area still let the
// panel reach each of its corners, with the grabbed point under the cursor.
void TestDesktop::dragsToEveryCornerOfTheWorkArea()
{
    const QRect area = workArea();
    const QPoint grab(30, 40);
    const int size = qRound(225 * scale);
    const QList<QPoint> corners {area.bottomRight() - QPoint(size - 1, size - 1), area.topLeft(),
                                 QPoint(area.right() - size + 1, area.top()),
                                 QPoint(area.left(), area.bottom() - size + 1)};
    QPoint cursor = windowOrigin + grab;
    xdotool({"mousemove", QString::number(cursor.x()), QString::number(cursor.y()), "mousedown",
             "1"});
    for (const QPoint &corner : corners) {
        const QPoint target = corner + grab;
        // In steps, as a hand moves.
        for (int step = 1; step <= 8; ++step) {
            const QPoint at = cursor + (target - cursor) * step / 8;
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
            QTest::qWait(10);
        }
        cursor = target;
        QTRY_VERIFY2(windowAt(corner), qPrintable(where()));
    }
    xdotool({"mouseup", "1"});
}

void TestDesktop::rightDragLeavesThePanel()
{
    const QPoint grab = windowOrigin + QPoint(30, 40);
    xdotool({"mousemove", QString::number(grab.x()), QString::number(grab.y()), "mousedown", "3",
             "mousemove", "300", "300", "mouseup", "3"});
    QTest::qWait(300);
    QCOMPARE(windowPosition(), windowOrigin);
}

// The window is the panel: 225 logical pixels square, whatever the scale.
void TestDesktop::windowIsThePanel()
{
    const QSize size = windowGeometry().size();
    const double device = 225 * scale;
    QVERIFY2(qAbs(size.width() - device) <= 0.5 && qAbs(size.height() - device) <= 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

// No frame from the window manager, and kept above other windows.
void TestDesktop::windowIsFramelessAndAbove()
{
    const QString properties = xprop({"-id", windowId, "_NET_WM_STATE", "_NET_FRAME_EXTENTS"});
    QVERIFY2(properties.contains("_NET_WM_STATE_ABOVE"), qPrintable(properties));
    if (qgetenv("SESSION_WM") != "none")
        QVERIFY2(properties.contains("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"),
                 qPrintable(properties));
}

// On X11 the program maps nothing of Qt's Wayland client, LayerShellQt or
// the layer-shell module: only a Wayland desktop opens them.
void TestDesktop::startsWithoutWaylandSupport()
{
    if (qEnvironmentVariableIsSet("DESKTOP_TEST_PROGRAM"))
        QSKIP("another program than this build's");
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QRegularExpression wayland(QStringLiteral("wayland|LayerShell|layer-shell"),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList loaded;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString file = QString::fromLocal8Bit(line).section(' ', -1);
        if (file.contains(wayland) && !loaded.contains(file))
            loaded << file;
    }
    QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QLatin1Char(' '))));
}

// The screen shrinks under the panel, as when the monitor it was on goes
// away (what Xvfb allows: a smaller mode): it comes back whole.
void TestDesktop::backOnTheScreenWhenItShrinks()
{
    if (qEnvironmentVariableIsSet("DESKTOP_TEST_PROGRAM"))
        QSKIP("Windows brings windows back from a monitor that went away itself");
    const auto xrandr = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("xrandr"), arguments) == 0;
    };
    xdotool({"windowmove", "--sync", windowId, "700", "450"});
    QTRY_VERIFY2(windowPosition() == QPoint(700, 450), qPrintable(where()));
    const auto restore = qScopeGuard([&] {
        xrandr({"--output", "screen", "--mode", "1024x768"});
        xrandr({"--fb", "1024x768"});
    });
    xrandr({"--newmode", "small", "10", "640", "0", "0", "640", "480", "0", "0", "480"});
    QVERIFY(xrandr({"--addmode", "screen", "small"}));
    QVERIFY(xrandr({"--output", "screen", "--mode", "small"}));
    QVERIFY(xrandr({"--fb", "640x480"}));
    const QRect screen(0, 0, 640, 480);
    QTRY_VERIFY2_WITH_TIMEOUT(screen.contains(windowGeometry()), qPrintable(where()), 10000);
}

int main(int argc, char *argv[])
{
    // The test works in the screen's own pixels; Qt 6 would scale it.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_desktop.moc"
