#ifndef FONTCHOICE_H
#define FONTCHOICE_H

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

// The panel asks for the fonts of a Chinese Windows desktop. Where such a
// family is not installed, Qt has fontconfig sort every installed font for
// each of the text's scripts, and then tries family after family of that
// order for each glyph the first one lacks: most of a start-up's CPU.
// FontChoice names the same fonts at once, with one fontconfig match for the
// family and one for the glyphs it lacks, so that Qt finds them by name and
// the text looks as it would have. What it learns of a family is kept for
// the next text.
class FontChoice
{
public:
    FontChoice();
    ~FontChoice();
    FontChoice(const FontChoice &) = delete;
    FontChoice &operator=(const FontChoice &) = delete;

    // The font to draw the given text with: the requested one where its family
    // is installed, or where some glyph of the text is in no font (Qt then
    // draws it as it always has); otherwise the requested size and style in
    // the families that fontconfig puts in its place: the one Qt would take
    // for the text's metrics first, then the one holding its other glyphs.
    // On Windows a Chinese family's English name follows it.
    QFont forText(const QFont &requested, const QString &text);

    // Only those families, or none where the request is left as it is.
    QStringList standIns(const QFont &requested, const QString &text);

    // Once every text has been given its font: where each was given stand-ins
    // holding all its glyphs, the process sees only their families from then
    // on, so that Qt reads a handful of fonts instead of every installed one
    // and matches among them alone, to the same faces. Has an effect only
    // before Qt first loads a font. Returns whether it narrowed the fonts.
    bool keepOnlyChosen();

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts;
};

#endif // FONTCHOICE_H
