/*
 * Gives Qt a factory that picks an accessible interface and role by class name; for anything else
 * it returns null, which leaves the choice to Qt.
 */
#include "accessibility.h"

#include "accessibility/glyphbuttonaccessible.h"
#include "announcer.h"
#include "glyphbutton.h"
#include "roundprogress.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// T needs its own Q_OBJECT, or staticMetaObject is the base class's and the base's name matches
// instead.
template<typename T>
bool is(const QString &className)
{
    return className == QLatin1String(T::staticMetaObject.className());
}

QAccessibleInterface *createAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Read as the window, and heard of when it is activated.
    if (is<RoundProgress>(className))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (is<GlyphButton>(className))
        return new GlyphButtonAccessible(widget);
    if (is<Announcer>(className))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    // Qt asks again with each base class's name, so many widgets arrive here as QWidget; the
    // parent singles out the announcer's notice.
    if (is<QWidget>(className) && qobject_cast<Announcer *>(object->parent()))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(createAccessible);
        return true;
    }();
    Q_UNUSED(installed)
}
