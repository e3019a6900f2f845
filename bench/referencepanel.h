#ifndef REFERENCEPANEL_H
#define REFERENCEPANEL_H

#include <QWidget>

// The panel's own picture and nothing more (the panel, the track ring, the
// arc and the caption; no buttons, no cup) in the same kind of window. A
// left click adds a cup and repaints the caption's band and the ring's box.
// What a click of the real panel is measured against.
class ReferencePanel : public QWidget
{
public:
    ReferencePanel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int cups = 0;
};

// A bare window that shows the panel's texts in two plain labels: what any
// Qt program that draws these texts pays at start-up.
QWidget *makeTextsWindow();

#endif // REFERENCEPANEL_H
