#include "fontchoice.h"

#ifdef HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <QHash>
#include <QSet>

#include <map>
#include <utility>

namespace {

struct PatternDeleter
{
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct CharSetDeleter
{
    void operator()(FcCharSet *charSet) const { FcCharSetDestroy(charSet); }
};
using CharSet = std::unique_ptr<FcCharSet, CharSetDeleter>;

struct FontSetDeleter
{
    void operator()(FcFontSet *fonts) const { FcFontSetDestroy(fonts); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

const FcChar8 *text(const QByteArray &utf8)
{
    return reinterpret_cast<const FcChar8 *>(utf8.constData());
}

// What Qt gives fontconfig for a family it lacks, so that the best match is
// the first of the order Qt would have sorted: the family, the slant, and the
// desktop's language.
Pattern standInRequest(const QByteArray &family, QFont::Style style)
{
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, text(family));
    int slant = FC_SLANT_ROMAN;
    if (style == QFont::StyleItalic)
        slant = FC_SLANT_ITALIC;
    else if (style == QFont::StyleOblique)
        slant = FC_SLANT_OBLIQUE;
    FcPatternAddInteger(pattern.get(), FC_SLANT, slant);
    const Pattern defaults(FcPatternCreate());
    FcDefaultSubstitute(defaults.get());
    FcChar8 *language = nullptr;
    if (FcPatternGetString(defaults.get(), FC_LANG, 0, &language) == FcResultMatch)
        FcPatternAddString(pattern.get(), FC_LANG, language);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

Pattern bestMatch(FcPattern *request)
{
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, request, &result));
}

QByteArray familyOf(FcPattern *font)
{
    FcChar8 *family = nullptr;
    if (!font || FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
        return {};
    return reinterpret_cast<const char *>(family);
}

CharSet charSetOf(FcPattern *font)
{
    FcCharSet *charSet = nullptr;
    if (!font || FcPatternGetCharSet(font, FC_CHARSET, 0, &charSet) != FcResultMatch)
        return CharSet(FcCharSetCreate());
    return CharSet(FcCharSetCopy(charSet));
}

} // namespace

struct FontChoice::Fonts
{
    // Whether some installed font goes by the name, in any of its languages.
    // Read from fontconfig's own sets: a listing would copy every font.
    bool installed(const QByteArray &family)
    {
        const auto known = installedFamilies.constFind(family);
        if (known != installedFamilies.constEnd())
            return *known;
        bool found = false;
        for (FcSetName set : {FcSetSystem, FcSetApplication}) {
            const FcFontSet *fonts = FcConfigGetFonts(nullptr, set);
            for (int i = 0; fonts && !found && i < fonts->nfont; ++i) {
                FcChar8 *name = nullptr;
                for (int n = 0; !found
                     && FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
                     ++n)
                    found = FcStrCmpIgnoreCase(name, text(family)) == 0;
            }
        }
        installedFamilies.insert(family, found);
        return found;
    }

    // The first family of the order Qt sorts for a family it lacks, and the
    // characters of its face.
    struct First
    {
        QByteArray family;
        CharSet characters;
    };
    const First &first(const QByteArray &family, QFont::Style style)
    {
        const QByteArray key = family + '\n' + QByteArray::number(style);
        auto known = firstFamilies.find(key);
        if (known == firstFamilies.end()) {
            const Pattern request = standInRequest(family, style);
            const Pattern font = bestMatch(request.get());
            known = firstFamilies.emplace(key, First {familyOf(font.get()), charSetOf(font.get())})
                            .first;
        }
        return known->second;
    }

    // Where Qt finds a glyph that a family lacks: in the first family of the
    // order it sorts for that family that has it. Each order is sorted once.
    QByteArray holderOf(const QByteArray &family, QFont::Style style, uint character)
    {
        FontSet &order = orders[family + '\n' + QByteArray::number(style)];
        if (!order) {
            const Pattern request = standInRequest(family, style);
            FcResult result = FcResultNoMatch;
            order.reset(FcFontSort(nullptr, request.get(), FcFalse, nullptr, &result));
        }
        for (int i = 0; order && i < order->nfont; ++i) {
            FcCharSet *characters = nullptr;
            if (FcPatternGetCharSet(order->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch
                && FcCharSetHasChar(characters, character))
                return familyOf(order->fonts[i]);
        }
        return {};
    }

    // The families to name for a text, or none where the request is to be
    // left as it is.
    QStringList standIns(const QFont &requested, const QString &text)
    {
        const QByteArray family = requested.family().toUtf8();
        if (family.isEmpty() || installed(family))
            return {};
        // Qt takes the text's metrics, and every glyph it has, from the first
        // font of the order.
        const First &font = first(family, requested.style());
        if (font.family.isEmpty())
            return {};
        QStringList families {QString::fromUtf8(font.family)};
        for (uint character : text.toUcs4()) {
            if (FcCharSetHasChar(font.characters.get(), character))
                continue;
            const QString holder =
                    QString::fromUtf8(holderOf(font.family, requested.style(), character));
            // Some glyph in no font: Qt draws it as it always has.
            if (holder.isEmpty())
                return {};
            if (!families.contains(holder))
                families.append(holder);
        }
        return families;
    }

    QHash<QByteArray, bool> installedFamilies;
    std::map<QByteArray, First> firstFamilies;
    std::map<QByteArray, FontSet> orders;
    // The families named so far, and whether every text was given some.
    QSet<QByteArray> chosen;
    bool everyTextChosen = true;
};

#else
struct FontChoice::Fonts
{
};
#endif

FontChoice::FontChoice()
    : fonts(std::make_unique<Fonts>())
{ }

FontChoice::~FontChoice() = default;

QStringList FontChoice::standIns(const QFont &requested, const QString &text)
{
#ifdef HAVE_FONTCONFIG
    QStringList families = fonts->standIns(requested, text);
    fonts->everyTextChosen = fonts->everyTextChosen && !families.isEmpty();
    for (const QString &family : std::as_const(families))
        fonts->chosen.insert(family.toUtf8());
    return families;
#else
    Q_UNUSED(requested)
    Q_UNUSED(text)
    return {};
#endif
}

bool FontChoice::keepOnlyChosen()
{
#ifdef HAVE_FONTCONFIG
    if (!fonts->everyTextChosen || fonts->chosen.isEmpty())
        return false;
    // Every font rejected but those of the families chosen.
    QString selection = QStringLiteral("<?xml version=\"1.0\"?><fontconfig><selectfont>"
                                       "<rejectfont><pattern/></rejectfont><acceptfont>");
    for (const QByteArray &family : std::as_const(fonts->chosen))
        selection += QStringLiteral("<pattern><patelt name=\"family\"><string>%1</string>"
                                    "</patelt></pattern>")
                             .arg(QString::fromUtf8(family).toHtmlEscaped());
    selection += QStringLiteral("</acceptfont></selectfont></fontconfig>");
    // The machine's configuration as it is, its rules for drawing glyphs
    // kept: its fonts read anew from the same caches, with the selection.
    FcConfig *config = FcConfigGetCurrent();
    const bool narrowed = FcConfigParseAndLoadFromMemory(config, text(selection.toUtf8()), FcFalse)
            && FcConfigBuildFonts(config);
    return narrowed;
#else
    return false;
#endif
}

QFont FontChoice::forText(const QFont &requested, const QString &text)
{
    const QStringList families = standIns(requested, text);
    if (families.isEmpty())
        return requested;
    QFont font = requested;
    font.setFamily(families.first());
    font.setFamilies(families);
    return font;
}
