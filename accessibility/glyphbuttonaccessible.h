#ifndef GLYPHBUTTONACCESSIBLE_H
#define GLYPHBUTTONACCESSIBLE_H

#include <QAccessibleWidget>

// What assistive technology sees of a glyph button: a push button named in
// words, whose press action clicks at once. Qt's own button interface
// animates the click over 100 ms and drops presses that come faster.
class GlyphButtonAccessible : public QAccessibleWidget
{
public:
    explicit GlyphButtonAccessible(QWidget *button);

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;
};

#endif // GLYPHBUTTONACCESSIBLE_H
