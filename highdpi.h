#ifndef HIGHDPI_H
#define HIGHDPI_H

// Scales the widget by the screen's scale factor, fractions such as 125 % and
// 150 % included. Must run before the application object is built.
void setUpHighDpi();

#endif // HIGHDPI_H
