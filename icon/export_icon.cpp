// Writes the window icon's glass as the icon theme's PNG files:
//   export_icon DIRECTORY NAME SIZE...
// makes DIRECTORY/SIZExSIZE/apps/NAME.png for each size. Each size is drawn
// at its own resolution, the 46 x 46 picture scaled into a 48 x 48 square
// with a transparent 1-pixel margin; at 48 pixels that is the window icon's
// own picture, pixel for pixel.

#include "glass.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cmath>
#include <cstdio>

namespace {

QImage drawGlass(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const Rgba p = glassPixel(column, row, size / 48.0, 1);
            image.setPixel(column, row,
                           qRgba(int(std::lround(p.red)), int(std::lround(p.green)),
                                 int(std::lround(p.blue)), int(std::lround(p.alpha))));
        }
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: export_icon DIRECTORY NAME SIZE...\n");
        return 2;
    }

    for (const QString &sizeText : arguments.mid(3)) {
        const int size = sizeText.toInt();
        const QString directory = QStringLiteral("%1/%2x%2/apps").arg(arguments[1]).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(directory, arguments[2]);
        if (size <= 0 || !QDir().mkpath(directory) || !drawGlass(size).save(file, "PNG")) {
            std::fprintf(stderr, "export_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
