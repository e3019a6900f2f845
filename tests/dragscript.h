#ifndef DRAGSCRIPT_H
#define DRAGSCRIPT_H

#include <QString>

// Plays a row's steps, separated by ";", on a tracker whose panel is placed
// at (500, 300) at the clock's 0. Positions in the surface, placements and
// targets in the layout, all in logical pixels:
//   at X,Y              the pointer's position, in a frame of its own
//   move DX,DY to X,Y   its motion and its position, in one frame
//   move DX,DY held     motion and no position (an edge holds the pointer)
//   motion DX,DY / pos X,Y / frame   the same, a part at a time
//   press, release      the pointer's left button
//   down N X,Y / touch N X,Y / up N  a touch point
//   qt-press X,Y / qt-move X,Y / qt-release   the panel's handlers
//   commit X,Y, confirm  a placement made, and taken by the compositor (as
//                       many of the round trips under way as that takes)
//   trip                the oldest round trip under way comes back
//   cancel              an output gone, a touch taken back
//   wait MS             the clock goes on
// GNOME, where Xwayland places the window (at (500, 300) too, on a screen
// of 1920 × 1080):
//   raw-press / raw DX,DY    the X server's raw button and raw motion
//   ratio R                  its pixels per Qt's
//   raw-pixels R             its pixels per unit of raw motion
//   x-press X,Y / x-move DX,DY / x-release   the panel's handlers
//   window X,Y               where the window is
// A simulated compositor (Compositor above), a tracker of its own:
//   sweep kwin|sway STEP TAKEN CONFIRMED DX,DY...   a mouse drag along the
//       legs in moves of at most STEP pixels, placements taken TAKEN and
//       confirmed CONFIRMED frames after their commits; checked at every frame
// A step ending in "xN" is made N times. What is checked:
//   target X,Y          where the panel's corner is to go
//   state following | let-go | idle   dragging (and the button down), or not
//   by pointer | finger | qt | none   what drags it
//   follow now | pause | not          DragTracker::follow()
//   confirmed X,Y       the placement the compositor is known to have
// Returns what went wrong, or nothing.
QString play(const QString &script);

#endif // DRAGSCRIPT_H
