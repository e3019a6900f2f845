#ifndef ICON_H
#define ICON_H

#include <QByteArray>

// The window icon, a 46 x 46 ICO file of a drinking glass, as Base64 text.
class Icon
{
public:
    Icon();

    QByteArray ig;
};

#endif // ICON_H
