#ifndef KEEPONSCREEN_H
#define KEEPONSCREEN_H

#include <QObject>

class QScreen;
class QWidget;

// Brings the panel back, whole, onto a screen when the one it was on goes
// away or shrinks: a user must never lose a panel that has no title bar and
// no menu to fetch it with.
class KeepOnScreen : public QObject
{
public:
    explicit KeepOnScreen(QWidget &window);

private:
    void watch(QScreen *screen);
    void keep();

    QWidget &window;
};

#endif // KEEPONSCREEN_H
