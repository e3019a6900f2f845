#ifndef ANNOUNCER_H
#define ANNOUNCER_H

#include <QWidget>

// Tells a screen reader what just changed, without moving its focus. It is
// an empty status line holding a hidden notification: Orca speaks a
// notification when it appears, and one in a status bar without saying
// "notification". A change of the window's name is not enough: Orca speaks
// only the focused object's, and Qt sends the object, not the new text, with
// the event (Qt 6.8 and later send the text: there the window's new name is
// spoken, and the notice stays silent).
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
