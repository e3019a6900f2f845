// Draws the window icon, a tapered drinking glass seen from the side, as a
// 46 x 46 32-bit ICO file and prints it as one line of Base64: the text that
// icon.cpp embeds. Regenerate with
//   build/generate_icon | fold -w 88

#include "glass.h"

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace {

constexpr int size = 46;

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray icoFile()
{
    constexpr int headerSize = 40;
    constexpr int maskRowBytes = 8; // 46 bits padded to 64
    constexpr int imageSize = headerSize + size * size * 4 + size * maskRowBytes;

    QByteArray out;
    // ICONDIR and its one ICONDIRENTRY.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    out.append(char(size)).append(char(size)).append(char(0)).append(char(0));
    put16(out, 1);
    put16(out, 32);
    put32(out, imageSize);
    put32(out, 22);
    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    put32(out, headerSize);
    put32(out, size);
    put32(out, 2 * size);
    put16(out, 1);
    put16(out, 32);
    for (int i = 0; i < 6; ++i)
        put32(out, 0);

    // Colour rows, bottom row first, as blue, green, red, alpha.
    QByteArray mask;
    for (int row = size - 1; row >= 0; --row) {
        QByteArray maskRow(maskRowBytes, 0);
        for (int column = 0; column < size; ++column) {
            const Rgba p = glassPixel(column, row);
            for (double channel : {p.blue, p.green, p.red, p.alpha})
                out.append(char(std::lround(channel)));
            if (std::lround(p.alpha) == 0)
                maskRow[column / 8] = char(maskRow[column / 8] | (0x80 >> (column % 8)));
        }
        mask.append(maskRow);
    }
    return out.append(mask);
}

} // namespace

int main()
{
    const QByteArray text = icoFile().toBase64();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
