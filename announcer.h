#ifndef ANNOUNCER_H
#define ANNOUNCER_H

#include <QWidget>

// Tells a screen reader what just changed, without moving its focus: an
// empty status line holding a hidden notification, which Orca speaks when it
// appears (Orca with Qt 5 speaks no new name of the window); on Windows a UI
// Automation notification raised from the status line.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &text);

private:
    QWidget *notice;
};

#endif // ANNOUNCER_H
