#include "panelmover.h"

#include <QWidget>
#include <QWindow>

// Where the compositor declines, the panel follows the pointer itself.
bool SystemMover::press(QWidget &window, QPoint /*grab*/)
{
    return !window.windowHandle()->startSystemMove();
}

void SystemMover::moveBy(QWidget &window, QPoint offset)
{
    window.move(window.pos() + offset);
}

void SystemMover::release(QWidget & /*window*/) { }
