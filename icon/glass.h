#ifndef GLASS_H
#define GLASS_H

// The glass of the window icon, drawn analytically so that every size is
// drawn at its own resolution.
struct Rgba
{
    double red = 0, green = 0, blue = 0, alpha = 0;
};

// One pixel of the glass on a grid of `scale` pixels per pixel of the 46 x 46
// picture, whose top-left corner lies at (`offset`, `offset`) pixels of the
// 46-grid from the image's corner. Sampled 8 x 8, so edges are antialiased.
Rgba glassPixel(int column, int row, double scale = 1, double offset = 0);

#endif // GLASS_H
