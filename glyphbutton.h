#ifndef GLYPHBUTTON_H
#define GLYPHBUTTON_H

#include <QPushButton>

// A white glyph at 70 % opacity on the panel, clicked like a push button.
// It looks the same pressed or released, hovered or not, focused or not, so
// the mouse repaints nothing: a plain QPushButton repaints itself on press and
// hover, and with its transparent background the panel beneath it too. The
// keyboard focus ring is the panel's to draw, around the button.
class GlyphButton : public QPushButton
{
    Q_OBJECT

public:
    GlyphButton(const QString &glyph, const QString &accessibleName, const QFont &font,
                QWidget *parent);

    // Using the mouse ends keyboard use: a button tabbed to loses the focus,
    // so a Space typed later presses nothing. The focus goes nowhere else,
    // so a screen reader has no new focus to read out.
    static void endKeyboardUse(QWidget *panel);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool pressed = false;
};

#endif // GLYPHBUTTON_H
