// Draws the window icon, a tapered drinking glass seen from the side, as a
// 46 x 46 32-bit ICO file and prints it as one line of Base64: the text that
// icon.cpp embeds. Regenerate with
//   build/generate_icon | fold -w 88

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace {

constexpr int size = 46;

struct Rgba
{
    double red = 0, green = 0, blue = 0, alpha = 0;
};

// The glass, in pixel units with y downwards: 26 pixels wide at the rim
// (x 10 to 36, y 9) tapering to 19 at the foot (x 13.5 to 32.5, y 40).
double leftEdge(double y)
{
    return 10 + 3.5 * (y - 9) / 31;
}

double rightEdge(double y)
{
    return 36 - 3.5 * (y - 9) / 31;
}

// The colour of one point of the picture, or nothing outside the glass.
bool colourAt(double x, double y, Rgba &colour)
{
    const Rgba lightBlue {174, 221, 255, 255};
    const Rgba lavenderWhite {243, 238, 248, 255};
    const Rgba highlight {255, 255, 255, 255};
    if (y < 9 || y >= 40 || x < leftEdge(y) || x >= rightEdge(y))
        return false;
    const bool rimOrFoot = y < 16 || y >= 36;
    const bool wall = x < leftEdge(y) + 2 || x >= rightEdge(y) - 2;
    if (rimOrFoot || wall)
        colour = lightBlue;
    else if (x >= rightEdge(y) - 3.5 && y >= 18 && y < 34)
        colour = highlight;
    else
        colour = lavenderWhite;
    return true;
}

// 8 x 8 samples a pixel: edge pixels get partial alpha.
Rgba pixel(int column, int row)
{
    constexpr int samples = 8;
    Rgba sum;
    int covered = 0;
    for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < samples; ++j) {
            Rgba c;
            if (colourAt(column + (j + 0.5) / samples, row + (i + 0.5) / samples, c)) {
                sum.red += c.red;
                sum.green += c.green;
                sum.blue += c.blue;
                ++covered;
            }
        }
    }
    if (covered == 0)
        return {};
    return {sum.red / covered, sum.green / covered, sum.blue / covered,
            255.0 * covered / (samples * samples)};
}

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
            const Rgba p = pixel(column, row);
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
