#include "panelmover.h"

#include <QWidget>
#include <QWindow>

bool WindowMover::press(QWidget & /*window*/, QPoint /*grab*/)
{
    return true;
}

void WindowMover::moveBy(QWidget &window, QPoint /*grab*/, QPoint offset)
{
    window.move(window.pos() + offset);
}

void WindowMover::release(QWidget & /*window*/) { }

// Where the compositor declines, the panel follows the pointer itself.
bool SystemMover::press(QWidget &window, QPoint /*grab*/)
{
    return !window.windowHandle()->startSystemMove();
}
