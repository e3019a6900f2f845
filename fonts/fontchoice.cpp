#include "fontchoice.h"

#include <QHash>

#ifdef HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <QSet>

#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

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

struct ConfigDeleter
{
    void operator()(FcConfig *config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

// What Qt gives fontconfig for a family it lacks, so that the best match is
// the first of the order Qt would have sorted: the family, the slant, and the
// desktop's language. None where fontconfig could not make it.
Pattern standInRequest(FcConfig *config, const QByteArray &family, QFont::Style style)
{
    Pattern pattern(FcPatternCreate());
    if (!pattern || !FcPatternAddString(pattern.get(), FC_FAMILY, text(family)))
        return {};
    int slant = FC_SLANT_ROMAN;
    if (style == QFont::StyleItalic)
        slant = FC_SLANT_ITALIC;
    else if (style == QFont::StyleOblique)
        slant = FC_SLANT_OBLIQUE;
    FcPatternAddInteger(pattern.get(), FC_SLANT, slant);
    const Pattern defaults(FcPatternCreate());
    if (!defaults)
        return {};
    FcDefaultSubstitute(defaults.get());
    FcChar8 *language = nullptr;
    if (FcPatternGetString(defaults.get(), FC_LANG, 0, &language) == FcResultMatch)
        FcPatternAddString(pattern.get(), FC_LANG, language);
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern))
        return {};
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

Pattern bestMatch(FcConfig *config, FcPattern *request)
{
    FcResult result = FcResultNoMatch;
    Pattern best(FcFontMatch(config, request, &result));
    return result == FcResultMatch ? std::move(best) : Pattern();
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
    // The configuration Qt's fonts come from, held for as long as the choice:
    // fontconfig 2.17 no longer takes a null one for the current everywhere.
    // None where fontconfig has none to give; then every request is left as
    // it is.
    Config config {FcConfigReference(nullptr)};

    // Whether some installed font goes by the name, in any of its languages;
    // and whether one would, blanks left out, as fontconfig matches names.
    // Read from fontconfig's own sets: a listing would copy every font.
    struct Named
    {
        bool installed = false;
        bool matched = false;
    };
    // fontconfig's own comparison of a family's name with a font's: names
    // whose first letters differ, neither a blank, never match; others match
    // where they agree, blanks left out and case aside.
    static bool matches(const FcChar8 *name, const QByteArray &family)
    {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        const auto first = static_cast<unsigned char>(family.isEmpty() ? 0 : family.at(0));
        if (lower(*name) != lower(first) && *name != ' ' && first != ' ')
            return false;
        const auto compact = [](QByteArray text) { return text.replace(' ', QByteArray()); };
        return FcStrCmpIgnoreCase(text(compact(reinterpret_cast<const char *>(name))),
                                  text(compact(family)))
                == 0;
    }

    const Named &named(const QByteArray &family)
    {
        auto known = namedFamilies.find(family);
        if (known != namedFamilies.end())
            return known->second;
        Named found;
        for (FcSetName set : {FcSetSystem, FcSetApplication}) {
            const FcFontSet *fonts = FcConfigGetFonts(config.get(), set);
            for (int i = 0; fonts && !found.installed && i < fonts->nfont; ++i) {
                FcChar8 *name = nullptr;
                for (int n = 0; !found.installed
                     && FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
                     ++n) {
                    found.installed = FcStrCmpIgnoreCase(name, text(family)) == 0;
                    found.matched = found.matched || found.installed || matches(name, family);
                }
            }
        }
        found.matched = found.matched || found.installed;
        return namedFamilies.emplace(family, found).first->second;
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
        const auto known = firstFamilies.find(key);
        if (known != firstFamilies.end())
            return *known->second;
        const Pattern request = standInRequest(config.get(), family, style);
        if (!request)
            return *firstFamilies.emplace(key, &none).first->second;
        // A family that no font matches scores every font alike: requests
        // that differ only by such a family (two that fontconfig gives the
        // same stand-ins) have the same best match.
        Pattern rest;
        if (!named(family).matched) {
            rest.reset(FcPatternDuplicate(request.get()));
            FcPatternRemove(rest.get(), FC_FAMILY, 0);
            for (const auto &[others, font] : matched) {
                if (others && FcPatternEqual(others.get(), rest.get()))
                    return *firstFamilies.emplace(key, font.get()).first->second;
            }
        }
        const Pattern best = bestMatch(config.get(), request.get());
        matched.emplace_back(
                std::move(rest),
                std::make_unique<First>(First {familyOf(best.get()), charSetOf(best.get())}));
        return *firstFamilies.emplace(key, matched.back().second.get()).first->second;
    }

    // Where Qt finds a glyph that a family lacks: in the first family of the
    // order fontconfig sorts for that family that has it. That order goes by
    // each font's own score and keeps the fonts' own order where scores tie,
    // so the fonts that have the glyph, sorted alone, come in the same order:
    // a few fonts sorted rather than every one.
    QByteArray holderOf(const QByteArray &family, QFont::Style style, uint character)
    {
        const FontSet holders(FcFontSetCreate());
        if (!holders)
            return {};
        for (FcSetName set : {FcSetSystem, FcSetApplication}) {
            const FcFontSet *fonts = FcConfigGetFonts(config.get(), set);
            for (int i = 0; fonts && i < fonts->nfont; ++i) {
                FcCharSet *characters = nullptr;
                if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters)
                            == FcResultMatch
                    && FcCharSetHasChar(characters, character)) {
                    FcPatternReference(fonts->fonts[i]);
                    if (!FcFontSetAdd(holders.get(), fonts->fonts[i]))
                        FcPatternDestroy(fonts->fonts[i]);
                }
            }
        }
        if (holders->nfont == 0)
            return {};
        Pattern &request = requests[family + '\n' + QByteArray::number(style)];
        if (!request)
            request = standInRequest(config.get(), family, style);
        if (!request)
            return {};
        FcFontSet *sets[] = {holders.get()};
        FcResult result = FcResultNoMatch;
        const FontSet order(
                FcFontSetSort(config.get(), sets, 1, request.get(), FcFalse, nullptr, &result));
        return order && result == FcResultMatch && order->nfont > 0 ? familyOf(order->fonts[0])
                                                                    : QByteArray();
    }

    // The families to name for a text, or none where the request is to be
    // left as it is.
    QStringList standIns(const QFont &requested, const QString &text)
    {
        const QByteArray family = requested.family().toUtf8();
        if (!config || family.isEmpty() || named(family).installed)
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

    std::map<QByteArray, Named> namedFamilies;
    // The best match of each request, less a first family that no font
    // matches; and of each family and style, which of those.
    std::vector<std::pair<Pattern, std::unique_ptr<First>>> matched;
    std::map<QByteArray, const First *> firstFamilies;
    // What a request that fontconfig could not make gets: no family.
    const First none {};
    std::map<QByteArray, Pattern> requests;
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
    if (!fonts->config || !fonts->everyTextChosen || fonts->chosen.isEmpty())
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
    FcConfig *config = fonts->config.get();
    const bool narrowed = FcConfigParseAndLoadFromMemory(config, text(selection.toUtf8()), FcFalse)
            && FcConfigBuildFonts(config);
    return narrowed;
#else
    return false;
#endif
}

namespace {

// Qt 6's DirectWrite font database knows a family by its English name and by
// its name in the user's own language only: on a Windows in another language
// "黑体" alone finds nothing, though SimHei is installed.
QFont withEnglishName(const QFont &requested)
{
#if defined(Q_OS_WIN) && QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    static const QHash<QString, QString> english {
            {QStringLiteral("黑体"), QStringLiteral("SimHei")},
            {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")}};
    const QString name = english.value(requested.family());
    if (name.isEmpty())
        return requested;
    QFont font = requested;
    font.setFamilies({requested.family(), name});
    return font;
#else
    return requested;
#endif
}

} // namespace

QFont FontChoice::forText(const QFont &requested, const QString &text)
{
    const QStringList families = standIns(requested, text);
    if (families.isEmpty())
        return withEnglishName(requested);
    QFont font = requested;
    font.setFamily(families.first());
    font.setFamilies(families);
    return font;
}
