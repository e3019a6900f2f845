#include "announcer.h"

#include <QAccessible>

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
    , notice(new QWidget(this))
{
    // Nothing to see or click: both stay empty.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    notice->resize(0, 0);
    notice->hide();
}

// Showing the notice again is what makes Orca speak it, once. From Qt 6.8
// on, Orca (48) speaks the window's own new name, the caption, and would
// say the notice besides, as the text, "notification" and the text again.
// Narrator and NVDA speak no window's new name: on Windows the text goes to
// them as a UI Automation notification.
void Announcer::announce(const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#ifdef Q_OS_WIN
    QAccessibleAnnouncementEvent event(this, text);
    QAccessible::updateAccessibility(&event);
#else
    Q_UNUSED(text)
#endif
#else
    notice->setAccessibleName(text);
    notice->hide();
    notice->show();
#endif
}
