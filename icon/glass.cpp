#include "glass.h"

namespace {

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

} // namespace

Rgba glassPixel(int column, int row, double scale, double offset)
{
    constexpr int samples = 8;
    Rgba sum;
    int covered = 0;
    for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < samples; ++j) {
            Rgba c;
            // Offset first, so that at scale 1 the samples are exactly those
            // of the unshifted picture.
            const double x = (column - offset * scale + (j + 0.5) / samples) / scale;
            const double y = (row - offset * scale + (i + 0.5) / samples) / scale;
            if (colourAt(x, y, c)) {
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
