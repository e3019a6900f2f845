#include "announcer.h"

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

// Showing the notice again is what makes Orca speak it, once.
void Announcer::announce(const QString &text)
{
    notice->setAccessibleName(text);
    notice->hide();
    notice->show();
}
