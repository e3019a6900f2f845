// The fonts named for the panel's texts, on the offscreen platform: with the
// machine's fonts, and with the fixture of tests/fonts/heiti.conf.

#include "fonts/fontchoice.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include <algorithm>

namespace {

// How Qt lays a line of text out: per run, the font's family and size, its
// glyphs and where they go.
struct Layout
{
    QStringList runs;
    QSet<QString> families;
    bool missingGlyph = false;
    int ascent = 0;
    int descent = 0;
    int width = 0;
};

Layout layOut(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    Layout result;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        // A font asked for by several families goes by all their names.
        const QString family = run.rawFont().familyName().section(QLatin1Char(','), 0, 0);
        QString glyphs;
        const QVector<quint32> indexes = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (int i = 0; i < indexes.size(); ++i)
            glyphs += QStringLiteral(" %1@%2,%3")
                              .arg(indexes[i])
                              .arg(positions[i].x())
                              .arg(positions[i].y());
        result.families.insert(family);
        result.missingGlyph = result.missingGlyph || indexes.contains(0);
        result.runs.append(QStringLiteral("%1 %2px:%3")
                                   .arg(family)
                                   .arg(run.rawFont().pixelSize())
                                   .arg(glyphs));
    }
    std::sort(result.runs.begin(), result.runs.end());
    const QFontMetrics metrics(font);
    result.ascent = metrics.ascent();
    result.descent = metrics.descent();
    result.width = qRound(line.naturalTextWidth());
    return result;
}

struct PanelText
{
    const char *name;
    QString family;
    int points;
    QString text;
};

const QList<PanelText> &panelTexts()
{
    static const QList<PanelText> texts {
            {"cup", QStringLiteral("黑体"), 45, QStringLiteral("🥛")},
            {"reset", QStringLiteral("黑体"), 20, QStringLiteral("〇")},
            {"add", QStringLiteral("黑体"), 20, QStringLiteral("✚")},
            {"quit", QStringLiteral("黑体"), 20, QStringLiteral("×")},
            {"caption", QStringLiteral("微软雅黑"), 13, QStringLiteral("今天第0123456789杯水")},
    };
    return texts;
}

void panelTextRows()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("text");
    for (const PanelText &text : panelTexts())
        QTest::newRow(text.name) << text.family << text.points << text.text;
}

} // namespace

class TestFontChoice : public QObject
{
    Q_OBJECT

private slots:
    // The machine's fonts, which have neither Windows family.
    void namesFontsHoldingEveryGlyph_data() { panelTextRows(); }
    void namesFontsHoldingEveryGlyph();
    void drawsAsTheRequestedFamily_data() { panelTextRows(); }
    void drawsAsTheRequestedFamily();
    // Alone in its process, before Qt loads a font.
    // One choice for all the texts in turn, as the panel makes it; also with
    // tests/fonts/yahei-serif.conf, where "微软雅黑" has stand-ins of its own.
    void drawsEveryTextAsRequestedInTurn();
    void keepsOnlyTheChosenFonts();
    // tests/fonts/heiti.conf.
    void keepsAnInstalledFamily();
    void leavesTextThatNoFontHolds();
};

void TestFontChoice::namesFontsHoldingEveryGlyph()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(QString, text);
    const QFont requested(family, points);
    const QStringList standIns = FontChoice().standIns(requested, text);
    qInfo() << text << "in" << family << "->" << standIns;
    QVERIFY(!standIns.isEmpty());
    QVERIFY(!standIns.contains(family));
    const QFont chosen = FontChoice().forText(requested, text);
    QCOMPARE(chosen.pointSize(), points);
    const Layout layout = layOut(chosen, text);
    QVERIFY(!layout.missingGlyph);
    // Each glyph from a font named; each stand-in for a glyph draws one.
    const QSet<QString> &drawing = layout.families;
    for (const QString &name : drawing)
        QVERIFY2(standIns.contains(name), qPrintable(name));
    for (const QString &name : standIns.mid(1))
        QVERIFY2(drawing.contains(name), qPrintable(name));
}

// The same glyphs, at the same places, with the same metrics: the same
// pixels.
void TestFontChoice::drawsAsTheRequestedFamily()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(QString, text);
    const QFont requested(family, points);
    const Layout expected = layOut(requested, text);
    const Layout actual = layOut(FontChoice().forText(requested, text), text);
    QCOMPARE(actual.runs, expected.runs);
    QCOMPARE(actual.ascent, expected.ascent);
    QCOMPARE(actual.descent, expected.descent);
    QCOMPARE(actual.width, expected.width);
}

void TestFontChoice::drawsEveryTextAsRequestedInTurn()
{
    FontChoice choice;
    for (const PanelText &text : panelTexts()) {
        const QFont requested(text.family, text.points);
        const Layout expected = layOut(requested, text.text);
        const Layout actual = layOut(choice.forText(requested, text.text), text.text);
        QVERIFY2(actual.runs == expected.runs,
                 qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(QLatin1String(text.name), actual.runs.join(u'|'),
                                         expected.runs.join(u'|'))));
        QCOMPARE(actual.ascent, expected.ascent);
        QCOMPARE(actual.descent, expected.descent);
    }
}

// The panel's texts drawn from their stand-ins, every glyph found, with Qt
// reading only the fonts of the families named.
void TestFontChoice::keepsOnlyTheChosenFonts()
{
    QSet<QString> named;
    QList<QPair<QFont, QString>> texts;
    {
        // As the panel's choice does, this one ends before Qt reads a font:
        // the narrowed fonts outlive it.
        FontChoice choice;
        for (const PanelText &text : panelTexts()) {
            const QFont requested(text.family, text.points);
            const QStringList standIns = choice.standIns(requested, text.text);
            named.unite(QSet<QString>(standIns.cbegin(), standIns.cend()));
            texts.append({choice.forText(requested, text.text), text.text});
        }
        QVERIFY(choice.keepOnlyChosen());
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QStringList families = QFontDatabase::families();
#else
    const QStringList families = QFontDatabase().families();
#endif
    QVERIFY(!families.isEmpty());
    // Qt lists some faces of a family by their own name ("DejaVu Sans
    // Condensed" of "DejaVu Sans"), and its generic families always.
    const QStringList generic {QStringLiteral("Sans Serif"), QStringLiteral("Serif"),
                               QStringLiteral("Monospace")};
    for (const QString &family : families)
        QVERIFY2(generic.contains(family)
                         || std::any_of(named.cbegin(), named.cend(),
                                        [&family](const QString &name) {
                                            return family.startsWith(name);
                                        }),
                 qPrintable(family));
    for (const QString &family : named)
        QVERIFY2(families.contains(family), qPrintable(family));
    for (const auto &[font, text] : texts) {
        const Layout layout = layOut(font, text);
        QVERIFY2(!layout.missingGlyph, qPrintable(text));
        for (const QString &family : layout.families)
            QVERIFY2(font.families().contains(family), qPrintable(family));
    }
}

void TestFontChoice::keepsAnInstalledFamily()
{
    const QFont requested(QStringLiteral("黑体"), 20);
    const QString add = QStringLiteral("✚");
    FontChoice choice;
    // Another text given a stand-in first.
    QVERIFY(!choice.standIns(QFont(QStringLiteral("微软雅黑"), 13), QStringLiteral("×")).isEmpty());
    QCOMPARE(choice.standIns(requested, add), QStringList());
    const QFont chosen = choice.forText(requested, add);
    QCOMPARE(chosen.family(), QStringLiteral("黑体"));
    const Layout layout = layOut(chosen, add);
    QVERIFY(!layout.missingGlyph);
    QCOMPARE(layout.families, QSet<QString> {QStringLiteral("黑体")});
    // Qt's own fallback for what that family lacks stays whole: every font.
    QVERIFY(!choice.keepOnlyChosen());
}

// No CJK font: the caption's characters stay as Qt draws them anyway.
void TestFontChoice::leavesTextThatNoFontHolds()
{
    const QFont requested(QStringLiteral("微软雅黑"), 13);
    const QString caption = QStringLiteral("今天第3杯水");
    FontChoice choice;
    QCOMPARE(choice.standIns(requested, caption), QStringList());
    QCOMPARE(choice.forText(requested, caption), requested);
    QVERIFY(!choice.keepOnlyChosen());
}

QTEST_MAIN(TestFontChoice)
#include "tst_fontchoice.moc"
