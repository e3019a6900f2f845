#include "glyphbutton.h"

#include "mouseposition.h"

#include <QGraphicsOpacityEffect>

GlyphButton::GlyphButton(const QString &glyph, const QString &accessibleName, const QFont &font,
                         QWidget *parent)
    : QPushButton(parent)
{
    setText(glyph);
    setAccessibleName(accessibleName);
    setMaximumWidth(25);
    setMaximumHeight(25);
    setFont(font);
    // Without "border:none" styles such as Fusion still draw their bevelled
    // box behind the glyph.
    setStyleSheet(
            QStringLiteral("QPushButton{background:rgba(0,0,0,0);color: #FFFFFF;border:none;}"));
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    setAutoFillBackground(true);
    // Reachable with Tab, but a click leaves the focus (and the picture) alone.
    setFocusPolicy(Qt::TabFocus);
}

void GlyphButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !hitButton(mousePosition(e))) {
        e->ignore();
        return;
    }
    pressed = true;
}

// A click is a left press and release on the button; releasing elsewhere
// cancels it, as with any push button.
void GlyphButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !pressed) {
        e->ignore();
        return;
    }
    pressed = false;
    if (hitButton(mousePosition(e)))
        click();
}
