/*
 * Builds an empty status line with a hidden child, and announces a text by renaming that child and
 * showing it again. The first constructor call also installs the factory that gives the two
 * widgets their accessible roles.
 */
#include "announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface *createAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("Announcer"))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    // The notice has no class of its own, so it is recognised by its parent.
    if (className == QLatin1String("QWidget") && qobject_cast<Announcer *>(object->parent()))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
    , notice(new QWidget(this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(createAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled)

    // Nothing to see or click: both stay empty.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    notice->resize(0, 0);
    notice->hide();
}

// Showing the notice again is what makes Orca speak it, once.
void Announcer::announce(const QString &text)
{
    // The name goes first, so that the new text is in place when the notice appears.
    notice->setAccessibleName(text);
    notice->hide();
    notice->show();
}
