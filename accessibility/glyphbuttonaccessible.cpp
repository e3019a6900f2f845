/*
 * Lists a press action ahead of those of QAccessibleWidget and carries it out by calling click()
 * directly, while other action names pass through to the base class.
 */
#include "glyphbuttonaccessible.h"

#include <QAbstractButton>

GlyphButtonAccessible::GlyphButtonAccessible(QWidget *button)
    : QAccessibleWidget(button, QAccessible::Button)
{ }

QStringList GlyphButtonAccessible::actionNames() const
{
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void GlyphButtonAccessible::doAction(const QString &actionName)
{
    // The cast is unchecked, so the widget given to the constructor must be a QAbstractButton.
    if (actionName == pressAction())
        static_cast<QAbstractButton *>(widget())->click();
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList GlyphButtonAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == pressAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}
