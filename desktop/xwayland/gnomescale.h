#ifndef GNOMESCALE_H
#define GNOMESCALE_H

// GNOME's scale reaches X11 programs as Xft.dpi, which gnome-settings-daemon
// writes once Xwayland runs. The first X11 program of a session whose
// Xwayland starts on demand can come before it, and Qt 5 reads Xft.dpi only
// at start: it would come up at half size on a 2x screen. Mutter itself
// tells any client the scale.

// Whether the X server's resources carry Xft.dpi yet.
bool xftDpiSet();

// The scale Mutter gives X11 programs (DisplayConfig's
// legacy-ui-scaling-factor), or 0 when it does not answer.
int gnomeX11Scale();

// The X server's pixels per pixel of Mutter's layout: more than 1 where
// Mutter scales Xwayland itself (its logical layout from GNOME 50 on), whose
// raw pointer motion then comes in the layout's pixels. Found as the X
// screen's width over the layout's; 1 in the physical layout, or when Mutter
// does not answer.
int gnomeXwaylandScale(int xWidth);

#endif // GNOMESCALE_H
