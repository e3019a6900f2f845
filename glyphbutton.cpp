#include "glyphbutton.h"

#include "mouseposition.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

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

void GlyphButton::endKeyboardUse(QWidget *panel)
{
    if (QWidget *focused = panel->focusWidget(); focused && focused != panel)
        focused->clearFocus();
}

// Styles that track hover repaint on entering and leaving; nothing here
// changes, so the pointer passing over costs no paint.
bool GlyphButton::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        return true;
    default:
        return QPushButton::event(e);
    }
}

// The style's own focus rectangle (faint under Fusion, dotted under Windows)
// would clash with the panel's ring, so the glyph is drawn without it.
void GlyphButton::paintEvent(QPaintEvent * /*event*/)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_HasFocus;
    QStylePainter(this).drawControl(QStyle::CE_PushButton, option);
}

// Space presses a focused button as usual; Return and Enter do too.
void GlyphButton::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

// The panel draws the focus ring around the button.
void GlyphButton::focusInEvent(QFocusEvent *e)
{
    QPushButton::focusInEvent(e);
    parentWidget()->update();
}

void GlyphButton::focusOutEvent(QFocusEvent *e)
{
    QPushButton::focusOutEvent(e);
    parentWidget()->update();
}

void GlyphButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !hitButton(mousePosition(e))) {
        e->ignore();
        return;
    }
    endKeyboardUse(parentWidget());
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
