// Writes the embedded window icon as the icon theme's PNG files:
//   export_icon DIRECTORY NAME SIZE...
// makes DIRECTORY/SIZExSIZE/apps/NAME.png for each size. The 46 x 46 picture
// keeps its pixels in a transparent 48 x 48 square; the other sizes are
// scaled from that square.

#include "icon/icon.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: export_icon DIRECTORY NAME SIZE...\n");
        return 2;
    }

    QByteArray ico = QByteArray::fromBase64(Icon().ig);
    QBuffer buffer(&ico);
    QImageReader reader(&buffer, "ico");
    const QImage picture = reader.read();
    if (picture.isNull()) {
        std::fprintf(stderr, "export_icon: %s\n", qPrintable(reader.errorString()));
        return 1;
    }

    QImage square(48, 48, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter(&square).drawImage(1, 1, picture);

    for (const QString &sizeText : arguments.mid(3)) {
        const int size = sizeText.toInt();
        const QString directory = QStringLiteral("%1/%2x%2/apps").arg(arguments[1]).arg(size);
        const QImage image = size == 48
                ? square
                : square.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString file = QStringLiteral("%1/%2.png").arg(directory, arguments[2]);
        if (!QDir().mkpath(directory) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "export_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
