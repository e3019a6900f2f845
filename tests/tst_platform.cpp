// Which Qt platform the panel asks for before the application starts: a
// user's own choice stands, GNOME's Wayland session goes through Xwayland,
// and X11 sessions are left alone.

#include "platform.h"

#include <QtTest>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choice_data();
    void choice();

private:
    // Where a Wayland client looks for the compositor's socket; none is there.
    QTemporaryDir runtime;
};

void TestPlatform::initTestCase()
{
    QVERIFY(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
}

void TestPlatform::choice_data()
{
    // The environment as "NAME=value" entries; NAME alone for unset.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("platform");

    // No compositor answers on this socket, so no layer shell is offered.
    const QString wayland = QStringLiteral("WAYLAND_DISPLAY=no-such-compositor");
    QTest::newRow("X11 session") << QStringList {"WAYLAND_DISPLAY", "DISPLAY=:0",
                                                 "XDG_CURRENT_DESKTOP=GNOME"}
                                 << QString();
    QTest::newRow("GNOME on Wayland: Xwayland")
            << QStringList {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=GNOME"} << "xcb";
    QTest::newRow("Ubuntu's GNOME")
            << QStringList {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=ubuntu:GNOME"} << "xcb";
    QTest::newRow("GNOME without Xwayland")
            << QStringList {wayland, "DISPLAY", "XDG_CURRENT_DESKTOP=GNOME"} << QString();
    QTest::newRow("another Wayland desktop")
            << QStringList {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=Hyprland"} << QString();
    QTest::newRow("the user's platform stands")
            << QStringList {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=GNOME",
                            "QT_QPA_PLATFORM=wayland"}
            << "wayland";
    QTest::newRow("the user's shell stands")
            << QStringList {wayland, "DISPLAY=:0", "XDG_CURRENT_DESKTOP=GNOME",
                            "QT_WAYLAND_SHELL_INTEGRATION=xdg-shell"}
            << QString();
}

void TestPlatform::choice()
{
    QFETCH(QStringList, environment);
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
    QVERIFY(!choosePlatform());
    QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), platform);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
