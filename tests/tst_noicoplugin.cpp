// The window icon needs Qt's ICO reader, a plugin. Without it the widget
// must still start, just without an icon.

#include "roundprogress.h"

#include <QApplication>
#include <QImageReader>
#include <QLibraryInfo>
#include <QtTest>

class TestNoIcoPlugin : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutIcon()
    {
        QVERIFY(!QImageReader::supportedImageFormats().contains("ico"));
        RoundProgress widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(widget.windowIcon().isNull());
        widget.click_add();
        QCOMPARE(widget.count(), 1);
    }
};

int main(int argc, char *argv[])
{
    // No plugin directories but the platform plugin's own.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", plugins.toLocal8Bit() + "/platforms");
    QCoreApplication::setLibraryPaths(QStringList());
    QApplication app(argc, argv);
    TestNoIcoPlugin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_noicoplugin.moc"
