/*
 * Checks an icon held as Base64 text, from its encoded form to its use as a window icon. The text
 * is decoded to ICO bytes, whose header fields are read directly at fixed offsets, and Qt's ICO
 * reader turns the same bytes into the image for the pixel tests. That decoded image is also the
 * reference for the window icon and for the 48-pixel theme icon, so a failure in the text or
 * header tests usually explains the later ones. The last test compares directory contents before
 * and after a window is created, to show that creating it leaves no trace on disk.
 */
#include "icon/icon.h"
#include "roundprogress.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray icoBytes()
{
    return QByteArray::fromBase64(Icon().ig);
}

QImage icoImage()
{
    // The buffer refers to this array without copying it, so the array has to outlive the reader.
    QByteArray bytes = icoBytes();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    return reader.read();
}

// Every file of a directory with its contents; links as "-> target".
QMap<QString, QByteArray> snapshot(const QString &path)
{
    QMap<QString, QByteArray> files;
    // Hidden brings in dot files, and System brings in links whose target does not exist; without
    // it the dangling link would be missing from the snapshot.
    const auto entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                  | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Links are tested first because opening one would read its target. A subdirectory cannot
        // be opened as a file, so it is recorded by name with "(unreadable)" and not searched.
        if (entry.isSymLink()) {
            files.insert(entry.fileName(), "-> " + entry.symLinkTarget().toUtf8());
        } else {
            QFile file(entry.filePath());
            files.insert(entry.fileName(),
                         file.open(QIODevice::ReadOnly) ? file.readAll() : "(unreadable)");
        }
    }
    return files;
}

} // namespace

class TestIcon : public QObject
{
    Q_OBJECT

private slots:
    void text();
    void header_data();
    void header();
    void picture_data();
    void picture();
    void pictureExtent();
    void generatorPrintsTheEmbeddedText();

    void windowCarriesTheIcon();
#ifdef THEME_ICONS
    void themeIcons_data();
    void themeIcons();
#endif
    void workingDirectoryIsLeftAlone_data();
    void workingDirectoryIsLeftAlone();
};

void TestIcon::text()
{
    // The sizes depend on each other: 11860 characters are 2965 groups of four, which give 8895
    // bytes, less one for the single "=", so 8894.
    const QByteArray text = Icon().ig;
    QCOMPARE(text.size(), 11860);
    QVERIFY(text.endsWith("=") && !text.endsWith("=="));
    QVERIFY(QRegularExpression("^[A-Za-z0-9+/]*=$").match(QString::fromLatin1(text)).hasMatch());
    QCOMPARE(icoBytes().size(), 8894);
}

void TestIcon::header_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expected");

    QTest::newRow("reserved") << 0 << 2 << 0;
    QTest::newRow("resource type: icon") << 2 << 2 << 1;
    QTest::newRow("number of images") << 4 << 2 << 1;
    QTest::newRow("width") << 6 << 1 << 46;
    QTest::newRow("height") << 7 << 1 << 46;
    QTest::newRow("palette colours") << 8 << 1 << 0;
    QTest::newRow("entry reserved") << 9 << 1 << 0;
    QTest::newRow("colour planes") << 10 << 2 << 1;
    QTest::newRow("bits per pixel") << 12 << 2 << 32;
    // 8872 is the 40-byte info header, 46 * 46 * 4 = 8464 bytes of colour, and a mask of 46 rows
    // at 8 bytes each (46 bits padded to a multiple of 32), 368 bytes.
    QTest::newRow("image data size") << 14 << 4 << 8872;
    // The picture follows the 6-byte file header and one 16-byte directory entry. With the 8872
    // bytes of image data this accounts for all 8894 bytes.
    QTest::newRow("image data offset") << 18 << 4 << 22;
    QTest::newRow("info header size") << 22 << 4 << 40;
    QTest::newRow("bitmap width") << 26 << 4 << 46;
    // An ICO bitmap counts its colour rows and its mask rows together: 2 * 46 = 92.
    QTest::newRow("bitmap height: colour and mask rows") << 30 << 4 << 92;
    QTest::newRow("bitmap planes") << 34 << 2 << 1;
    QTest::newRow("bitmap bits per pixel") << 36 << 2 << 32;
    QTest::newRow("compression") << 38 << 4 << 0;
    QTest::newRow("image size") << 42 << 4 << 0;
    QTest::newRow("horizontal resolution") << 46 << 4 << 0;
    QTest::newRow("vertical resolution") << 50 << 4 << 0;
    QTest::newRow("colours used") << 54 << 4 << 0;
    QTest::newRow("important colours") << 58 << 4 << 0;
}

void TestIcon::header()
{
    QFETCH(int, offset);
    QFETCH(int, size);
    QFETCH(int, expected);

    const QByteArray bytes = icoBytes();
    // Ends the row before the pointer below could read past the end of a text that decoded too
    // short.
    QVERIFY(bytes.size() >= offset + size);
    const auto *at = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
    // Any size other than 1 or 2 is read as four bytes. ICO fields are little-endian, so the bytes
    // A8 22 00 00 at offset 14 give 8872 on any host.
    const int value = size == 1 ? *at
            : size == 2         ? qFromLittleEndian<quint16>(at)
                                : int(qFromLittleEndian<quint32>(at));
    QCOMPARE(value, expected);
}

void TestIcon::picture_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");

    const QColor lightBlue(174, 221, 255);
    const QColor lavenderWhite(243, 238, 248);
    QTest::newRow("top-left corner") << QPoint(0, 0) << QColor(0, 0, 0, 0);
    QTest::newRow("bottom-right corner") << QPoint(45, 45) << QColor(0, 0, 0, 0);
    QTest::newRow("beside the glass") << QPoint(5, 25) << QColor(0, 0, 0, 0);
    QTest::newRow("rim") << QPoint(22, 11) << lightBlue;
    QTest::newRow("left wall") << QPoint(12, 25) << lightBlue;
    QTest::newRow("right wall") << QPoint(33, 25) << lightBlue;
    QTest::newRow("foot") << QPoint(22, 38) << lightBlue;
    QTest::newRow("inside") << QPoint(20, 25) << lavenderWhite;
    QTest::newRow("inside, low") << QPoint(22, 34) << lavenderWhite;
    QTest::newRow("highlight") << QPoint(31, 25) << QColor(255, 255, 255);
}

void TestIcon::picture()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);

    const QImage image = icoImage();
    QCOMPARE(image.size(), QSize(46, 46));
    QVERIFY(image.hasAlphaChannel());
    const QColor actual = image.pixelColor(point);
    // The colour stored under a fully transparent pixel is never seen, so only its alpha counts.
    // Elsewhere the comparison includes alpha, and the expected colours are opaque.
    if (expected.alpha() == 0)
        QCOMPARE(actual.alpha(), 0);
    else
        QCOMPARE(actual, expected);
}

void TestIcon::pictureExtent()
{
    const QImage image = icoImage();
    // Starts null and grows by each visible pixel, ending as the bounding box. QRect's two-point
    // form includes both corners, so the expected box is 26 by 31 pixels.
    QRect drawn;
    int partlyTransparent = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = image.pixelColor(x, y).alpha();
            if (alpha > 0)
                drawn |= QRect(x, y, 1, 1);
            if (alpha > 0 && alpha < 255)
                ++partlyTransparent;
        }
    }
    // Columns 10 to 35, rows 9 to 39; everything else fully transparent.
    QCOMPARE(drawn, QRect(QPoint(10, 9), QPoint(35, 39)));
    // Antialiased sides.
    QVERIFY(partlyTransparent > 10);
}

void TestIcon::generatorPrintsTheEmbeddedText()
{
    QProcess generator;
    generator.start(QStringLiteral(GENERATE_ICON), QStringList());
    // Also returns false when the program could not be started, so a missing generator fails here.
    QVERIFY(generator.waitForFinished());
    QCOMPARE(generator.exitCode(), 0);
    // Trimming drops the line end after the printed text; a break inside the text would still
    // fail.
    QCOMPARE(generator.readAllStandardOutput().trimmed(), Icon().ig);
}

void TestIcon::windowCarriesTheIcon()
{
    RoundProgress widget;
    const QIcon icon = widget.windowIcon();
    // Exactly one size, so the pixmap requested below is the stored picture and not a scaled one.
    QCOMPARE(icon.availableSizes(), QList<QSize> {QSize(46, 46)});
    // Images of different formats compare unequal, hence the conversion of both sides.
    QCOMPARE(icon.pixmap(46, 46).toImage().convertToFormat(QImage::Format_ARGB32),
             icoImage().convertToFormat(QImage::Format_ARGB32));
}

#ifdef THEME_ICONS
void TestIcon::themeIcons_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 64, 128})
        QTest::addRow("%d px", size) << size;
}

// Each size of the icon theme is drawn at its own resolution: the walls'
// edges are one pixel wide at any size, and at 48 pixels the picture is the
// window icon's own, with a 1-pixel margin.
void TestIcon::themeIcons()
{
    QFETCH(int, size);

    // Both %1 are replaced by the one argument, giving "48x48" for 48. A file that cannot be
    // loaded leaves a null image, which the size check catches.
    const QImage image(QStringLiteral(THEME_ICONS "/%1x%1/apps/" APP_ID ".png").arg(size));
    QCOMPARE(image.size(), QSize(size, size));
    int partlyTransparent = 0;
    for (int x = 0; x < size; ++x) {
        const int alpha = image.pixelColor(x, size / 2).alpha();
        partlyTransparent += alpha > 0 && alpha < 255;
    }
    // One soft pixel is allowed for each outer side of the glass. A picture enlarged with
    // smoothing would spread each edge over several pixels and exceed this.
    QVERIFY2(partlyTransparent <= 2,
             qPrintable(QStringLiteral("%1 soft pixels across the middle").arg(partlyTransparent)));

    if (size == 48) {
        // Qt's ICO reader gives premultiplied pixels; the same pixels
        // premultiplied the same way compare exactly.
        QImage padded(48, 48, QImage::Format_ARGB32_Premultiplied);
        padded.fill(Qt::transparent);
        // An offset of 1 centres the 46-pixel picture in 48. The painter is a temporary, so
        // painting has ended before the comparison.
        QPainter(&padded).drawImage(1, 1, icoImage());
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), padded);
    }
}

#endif

void TestIcon::workingDirectoryIsLeftAlone_data()
{
    QTest::addColumn<QString>("setup");

    QTest::newRow("empty") << "";
    QTest::newRow("a tmp.ico of the user's") << "file";
    QTest::newRow("tmp.ico links to another file") << "link";
    QTest::newRow("tmp.ico links to nothing yet") << "dangling link";
    QTest::newRow("read-only") << "read-only";
}

void TestIcon::workingDirectoryIsLeftAlone()
{
    QFETCH(QString, setup);

    QTemporaryDir work;
    QTemporaryDir elsewhere;
    QVERIFY(work.isValid() && elsewhere.isValid());
    const QString target = elsewhere.filePath("precious");
    if (setup == "file") {
        QFile file(work.filePath("tmp.ico"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own file");
    } else if (setup.endsWith("link")) {
        // Both link rows create the link, but only "link" creates its target. With the dangling
        // link, a write to tmp.ico would create the target, which shows up in the second
        // directory's snapshot.
        if (setup == "link") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("somebody else's file");
        }
        QVERIFY(QFile::link(target, work.filePath("tmp.ico")));
    } else if (setup == "read-only") {
        // Execute permission stays so that the directory can still be entered and listed.
        QVERIFY(QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto workBefore = snapshot(work.path());
    const auto elsewhereBefore = snapshot(elsewhere.path());

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    {
        // The inner scope destroys the window before the snapshots are compared, so files left by
        // its destructor would be noticed too.
        RoundProgress widget;
        QVERIFY(!widget.windowIcon().isNull());
    }
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(snapshot(work.path()), workBefore);
    QCOMPARE(snapshot(elsewhere.path()), elsewhereBefore);
    // Gives write permission back before QTemporaryDir removes the directory.
    QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
