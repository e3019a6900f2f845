#ifndef ACCESSIBILITY_H
#define ACCESSIBILITY_H

// What assistive technology sees of the panel, where Qt's defaults would
// not serve: the panel as the application's window, whose name a screen
// reader reads as its title; glyph buttons that press at once; and the
// status line through which each new count is announced. Installed once,
// before the panel is built.
void installAccessibility();

#endif // ACCESSIBILITY_H
