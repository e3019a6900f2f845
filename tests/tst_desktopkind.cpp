// Which kind of desktop the panel takes itself to be on, and the Qt platform
// it asks for, before the application starts: a user's own choice stands,
// GNOME's Wayland session goes through Xwayland, a compositor with the layer
// shell gets a layer surface only when Qt can make one, and X11 sessions are
// left alone.

#include "desktop/desktop.h"

#include <QtTest>

using Desktop::Kind;
Q_DECLARE_METATYPE(Kind)

class TestDesktopKind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choice_data();
    void choice();
    void windows();

private:
    // Where a Wayland client looks for the compositor's socket; none is there.
    QTemporaryDir runtime;
};

void TestDesktopKind::initTestCase()
{
    QVERIFY(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
}

void TestDesktopKind::choice_data()
{
    // The environment as "NAME=value" entries, NAME alone for unset; what
    // the compositor offers; the kind and the platform chosen.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("layerShellOffered");
    QTest::addColumn<bool>("pluginInstalled");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("platform");

    const QString wayland = QStringLiteral("WAYLAND_DISPLAY=wayland-0");
    const QStringList gnome {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=GNOME"};
    QTest::newRow("X11 session") << QStringList {"WAYLAND_DISPLAY", "DISPLAY=:0",
                                                 "XDG_CURRENT_DESKTOP=GNOME"}
                                 << false << false << Kind::X11 << QString();
    QTest::newRow("GNOME on Wayland: Xwayland")
            << gnome << false << false << Kind::GnomeXwayland << "xcb";
    QTest::newRow("Ubuntu's GNOME")
            << QStringList {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=ubuntu:GNOME"} << false
            << false << Kind::GnomeXwayland << "xcb";
    QTest::newRow("GNOME without Xwayland")
            << QStringList {wayland, "DISPLAY", "XDG_CURRENT_DESKTOP=GNOME"} << false << false
            << Kind::Wayland << QString();
    QTest::newRow("sway: a layer surface")
            << QStringList {wayland, "DISPLAY", "XDG_CURRENT_DESKTOP=sway"} << true << true
            << Kind::LayerShell << "wayland;xcb";
    QTest::newRow("KDE Plasma: a layer surface")
            << QStringList {wayland, "DISPLAY=:1", "XDG_CURRENT_DESKTOP=KDE"} << true << true
            << Kind::LayerShell << "wayland;xcb";
    QTest::newRow("the layer shell without Qt's plugin: a window")
            << QStringList {wayland, "DISPLAY", "XDG_CURRENT_DESKTOP=sway"} << true << false
            << Kind::Wayland << QString();
    QTest::newRow("another Wayland desktop")
            << QStringList {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=Hyprland"} << false << false
            << Kind::Wayland << QString();
    QTest::newRow("the user's platform stands") << (gnome + QStringList {"QT_QPA_PLATFORM=wayland"})
                                                << false << false << Kind::Wayland << "wayland";
    QTest::newRow("the user's wayland-egl is Wayland")
            << (gnome + QStringList {"QT_QPA_PLATFORM=wayland-egl"}) << false << false
            << Kind::Wayland << "wayland-egl";
    QTest::newRow("the user's X11 stands on sway")
            << QStringList {wayland, "DISPLAY=:0", "QT_QPA_PLATFORM=xcb"} << true << true
            << Kind::X11 << "xcb";
    QTest::newRow("the user's shell stands")
            << QStringList {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=KDE",
                            "QT_WAYLAND_SHELL_INTEGRATION=xdg-shell"}
            << true << true << Kind::Wayland << QString();
}

void TestDesktopKind::choice()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, layerShellOffered);
    QFETCH(bool, pluginInstalled);
    QFETCH(Kind, kind);
    QFETCH(QString, platform);

    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_WAYLAND_SHELL_INTEGRATION");
    for (const QString &entry : environment) {
        const QByteArray name = entry.section('=', 0, 0).toUtf8();
        if (entry.contains('='))
            qputenv(name, entry.section('=', 1).toUtf8());
        else
            qunsetenv(name);
    }
    Desktop::Facts facts = Desktop::facts();
    // The table is the desktops of Linux, wherever it runs.
    facts.windows = false;
    // No compositor answers here: what it would offer is the table's.
    if (!facts.userPlatform) {
        facts.layerShellOffered = layerShellOffered;
        facts.layerShellPluginInstalled = pluginInstalled;
    }
    const Desktop::Choice choice = Desktop::choose(facts);
    QCOMPARE(choice.kind, kind);
    const QString user = qEnvironmentVariable("QT_QPA_PLATFORM");
    QCOMPARE(choice.platform.isEmpty() ? user : QString::fromUtf8(choice.platform), platform);
}

// Windows is Windows, whatever its environment says.
void TestDesktopKind::windows()
{
    Desktop::Facts facts;
    facts.windows = true;
    facts.waylandDisplay = true;
    facts.currentDesktops = QStringList {"GNOME"};
    const Desktop::Choice choice = Desktop::choose(facts);
    QCOMPARE(choice.kind, Kind::Windows);
    QVERIFY(choice.platform.isEmpty());
#ifdef Q_OS_WIN
    QVERIFY(Desktop::facts().windows);
#endif
}

QTEST_GUILESS_MAIN(TestDesktopKind)
#include "tst_desktopkind.moc"
