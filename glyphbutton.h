#ifndef GLYPHBUTTON_H
#define GLYPHBUTTON_H

#include <QPushButton>

// A white glyph at 70 % opacity on the panel, clicked like a push button.
// It looks the same pressed or released, so a mouse press repaints nothing:
// a plain QPushButton repaints itself on press, and with its transparent
// background the panel beneath it too.
class GlyphButton : public QPushButton
{
    Q_OBJECT

public:
    GlyphButton(const QString &glyph, const QString &accessibleName, const QFont &font,
                QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool pressed = false;
};

#endif // GLYPHBUTTON_H
