// Keyboard and assistive technology: no stray key changes the count, the
// focus ring shows only for the keyboard, and a screen reader can read the
// count and press the buttons.

#include "accessibility/accessibility.h"
#include "testhelpers.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

using namespace panel;

namespace {

double luminance(const QColor &c)
{
    const auto linear = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : qPow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The rendered panel as it shows over a desktop of one colour.
QImage over(const QImage &image, const QColor &desktop)
{
    QImage composed(image.size(), QImage::Format_RGB32);
    composed.fill(desktop);
    QPainter(&composed).drawImage(0, 0, image);
    return composed;
}

QString focusedGlyph(QWidget &widget)
{
    QWidget *focused = QApplication::focusWidget();
    if (focused == &widget)
        return QStringLiteral("panel");
    if (auto *b = qobject_cast<QPushButton *>(focused))
        return b->text();
    return QStringLiteral("none");
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void activationFocusesNoButton();
    void keys_data();
    void keys();
    void focusRing_data();
    void focusRing();
    void styles_data();
    void styles();

    void accessibleCaption();
    void accessibleTree();
    void announcements();
    void accessiblePresses_data();
    void accessiblePresses();

private:
    void showWidget();

    RoundProgress *widget = nullptr;
};

void TestKeyboard::init()
{
    installAccessibility();
    showWidget();
}

void TestKeyboard::showWidget()
{
    widget = new RoundProgress;
    widget->show();
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

void TestKeyboard::cleanup()
{
    delete widget;
    widget = nullptr;
}

void TestKeyboard::activationFocusesNoButton()
{
    QCOMPARE(focusedGlyph(*widget), QStringLiteral("panel"));
}

void TestKeyboard::keys_data()
{
    // Steps, separated by ';': a key (Tab, Backtab, Space, Return, Enter),
    // "type TEXT", "click GLYPH", "press panel" or "switch away and back"
    // (to another window and back again). The count starts at 5.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("focused");

    QTest::newRow("typing after clicks") << "click ✚; click ✚; type ok then" << 7 << "panel";
    QTest::newRow("keys before any Tab") << "Space; Return; Enter" << 5 << "panel";
    QTest::newRow("Tab reaches add first") << "Tab; Space" << 6 << "✚";
    QTest::newRow("Return presses") << "Tab; Return" << 6 << "✚";
    QTest::newRow("keypad Enter presses") << "Tab; Enter" << 6 << "✚";
    QTest::newRow("second Tab reaches clear") << "Tab; Tab; Space" << 0 << "〇";
    QTest::newRow("Tab goes round in screen order") << "Tab; Tab; Tab; Tab" << 5 << "✚";
    QTest::newRow("Tab back reaches close first") << "Backtab" << 5 << "×";
    // A click takes the focus off the button and gives it to nothing, so that
    // a screen reader has no new focus to read out; keys reach the panel.
    QTest::newRow("a click ends keyboard use") << "Tab; Tab; click ✚; Space" << 6 << "none";
    QTest::newRow("Tab after a click starts again at add")
            << "Tab; Tab; click ✚; Tab; Space" << 7 << "✚";
    QTest::newRow("leaving the window after a click")
            << "Tab; click ✚; switch away and back; Space; Return" << 6 << "panel";
    QTest::newRow("leaving the window ends keyboard use")
            << "Tab; Tab; switch away and back; Space; Return" << 5 << "panel";
    QTest::newRow("a press on the panel ends keyboard use")
            << "Tab; Tab; press panel; Space; Return" << 5 << "none";
}

// Keys go through the window, as the window system delivers them.
void TestKeyboard::keys()
{
    QFETCH(QString, steps);
    QFETCH(int, count);
    QFETCH(QString, focused);

    const QMap<QString, Qt::Key> keyNames {{"Tab", Qt::Key_Tab},
                                           {"Backtab", Qt::Key_Backtab},
                                           {"Space", Qt::Key_Space},
                                           {"Return", Qt::Key_Return},
                                           {"Enter", Qt::Key_Enter}};
    QWindow *window = widget->windowHandle();
    widget->parameterUpdate(5);
    for (const QString &step : steps.split(';')) {
        const QString s = step.trimmed();
        if (s.startsWith("type ")) {
            for (const QChar c : s.mid(5))
                QTest::keyClick(window, c.toLatin1());
        } else if (s.startsWith("click ")) {
            QTest::mouseClick(button(*widget, s.mid(6)), Qt::LeftButton);
        } else if (s == "switch away and back") {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            widget->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(widget));
        } else if (s == "press panel") {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(112, 120));
        } else {
            QVERIFY2(keyNames.contains(s), qPrintable(s));
            QTest::keyClick(window, keyNames.value(s));
        }
    }
    QCOMPARE(widget->count(), count);
    QCOMPARE(focusedGlyph(*widget), focused);
}

void TestKeyboard::focusRing_data()
{
    QTest::addColumn<QColor>("desktop");

    QTest::newRow("white desktop") << QColor(Qt::white);
    QTest::newRow("grey desktop") << QColor(128, 128, 128);
    QTest::newRow("black desktop") << QColor(Qt::black);
    QTest::newRow("blue desktop") << QColor(40, 90, 200);
}

// A tabbed-to button gets a ring at 3 : 1 or better against the panel on any
// desktop; the glyph itself stays as it was, and the mouse-only picture has
// no ring.
void TestKeyboard::focusRing()
{
    QFETCH(QColor, desktop);

    const QImage unfocused = render(*widget);
    QTest::keyClick(widget->windowHandle(), Qt::Key_Tab);
    QCOMPARE(focusedGlyph(*widget), QStringLiteral("✚"));
    const QImage focused = render(*widget);

    const QRect box = button(*widget, QStringLiteral("✚"))->geometry();
    QCOMPARE(focused.copy(box), unfocused.copy(box));

    // Left of the button, across the ring at mid-height: the panel, the
    // ring's black edge, its white core.
    const QImage shown = over(focused, desktop);
    const int y = box.center().y();
    const QColor panelShown = shown.pixelColor(5, y);
    QCOMPARE(panelShown, over(unfocused, desktop).pixelColor(10, y));
    const double best = qMax(contrast(shown.pixelColor(9, y), panelShown),
                             contrast(shown.pixelColor(10, y), panelShown));
    QVERIFY2(best >= 3, qPrintable(QStringLiteral("contrast %1 : 1").arg(best)));

    QTest::mouseClick(button(*widget, QStringLiteral("✚")), Qt::LeftButton);
    widget->click_clear();
    QCOMPARE(render(*widget), unfocused);
}

void TestKeyboard::styles_data()
{
    QTest::addColumn<QString>("style");

    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
}

// Styles draw focus rectangles of their own; none shows, at start-up or
// after Tab, and the picture is the same as with the default style.
void TestKeyboard::styles()
{
    QFETCH(QString, style);

    const QImage defaultLook = render(*widget);
    QTest::keyClick(widget->windowHandle(), Qt::Key_Tab);
    const QImage defaultFocused = render(*widget);
    cleanup();

    const QString before = QApplication::style()->objectName();
    QApplication::setStyle(QStyleFactory::create(style));
    showWidget();
    const QImage atStart = render(*widget);
    QTest::keyClick(widget->windowHandle(), Qt::Key_Tab);
    const QImage afterTab = render(*widget);
    cleanup();
    QApplication::setStyle(QStyleFactory::create(before));
    showWidget();

    QCOMPARE(atStart, defaultLook);
    QCOMPARE(afterTab, defaultFocused);
}

// The window is a window to assistive technology, named by the caption,
// which follows the count.
void TestKeyboard::accessibleCaption()
{
    QAccessibleInterface *panelInterface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(panelInterface);
    QCOMPARE(panelInterface->role(), QAccessible::Window);
    QCOMPARE(panelInterface->text(QAccessible::Name), QStringLiteral("今天第0杯水"));
    widget->click_add();
    widget->click_add();
    QCOMPARE(panelInterface->text(QAccessible::Name), QStringLiteral("今天第2杯水"));
    widget->parameterUpdate(11);
    QCOMPARE(panelInterface->text(QAccessible::Name), QStringLiteral("今天第11杯水"));
    widget->click_clear();
    QCOMPARE(panelInterface->text(QAccessible::Name), QStringLiteral("今天第0杯水"));
    const QString description = panelInterface->text(QAccessible::Description);
    QVERIFY(description.contains(QStringLiteral("Tab")));
    // Read out at every start.
    QVERIFY2(description.size() <= 30, qPrintable(description));
}

// What a screen reader finds in the panel: the cup by what it is, three
// buttons by name, the status line for announcements, and nothing else.
void TestKeyboard::accessibleTree()
{
    QAccessibleInterface *panelInterface = QAccessible::queryAccessibleInterface(widget);
    QStringList children;
    for (int i = 0; i < panelInterface->childCount(); ++i) {
        QAccessibleInterface *child = panelInterface->child(i);
        children << QStringLiteral("%1 %2").arg(child->role()).arg(child->text(QAccessible::Name));
    }
    const QStringList expected {QStringLiteral("%1 水杯").arg(QAccessible::StaticText),
                                QStringLiteral("%1 清零").arg(QAccessible::Button),
                                QStringLiteral("%1 加一杯").arg(QAccessible::Button),
                                QStringLiteral("%1 退出").arg(QAccessible::Button),
                                QStringLiteral("%1 ").arg(QAccessible::StatusBar)};
    QCOMPARE(children, expected);
}

// Each change of the count is announced by a notification in the status
// line that appears anew, named by the new caption (before Qt 6.8); nothing
// is announced at start or when the count stays the same.
void TestKeyboard::announcements()
{
    QAccessibleInterface *panelInterface = QAccessible::queryAccessibleInterface(widget);
    QAccessibleInterface *status = panelInterface->child(panelInterface->childCount() - 1);
    QCOMPARE(status->role(), QAccessible::StatusBar);
    QCOMPARE(status->childCount(), 1);
    QAccessibleInterface *notice = status->child(0);
    QCOMPARE(notice->role(), QAccessible::Notification);
    QWidget *noticeWidget = qobject_cast<QWidget *>(notice->object());
    QVERIFY(noticeWidget && !noticeWidget->isVisible());

    QList<QPair<QEvent::Type, QString>> events;
    struct Spy : QObject
    {
        QList<QPair<QEvent::Type, QString>> *events;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                events->append({event->type(), static_cast<QWidget *>(watched)->accessibleName()});
            return false;
        }
    } spy;
    spy.events = &events;
    noticeWidget->installEventFilter(&spy);

    widget->click_add();
    widget->click_clear();
    widget->click_clear();
    widget->parameterUpdate(12);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Here the window's own new name is what a screen reader speaks; the
    // notice stays silent.
    const QList<QPair<QEvent::Type, QString>> expected;
    QCOMPARE(panelInterface->text(QAccessible::Name), QStringLiteral("今天第12杯水"));
#else
    const QList<QPair<QEvent::Type, QString>> expected {
            {QEvent::Show, QStringLiteral("今天第1杯水")},
            {QEvent::Hide, QStringLiteral("今天第0杯水")},
            {QEvent::Show, QStringLiteral("今天第0杯水")},
            {QEvent::Hide, QStringLiteral("今天第12杯水")},
            {QEvent::Show, QStringLiteral("今天第12杯水")}};
#endif
    QCOMPARE(events, expected);
    QVERIFY(noticeWidget->size().isEmpty());
}

void TestKeyboard::accessiblePresses_data()
{
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("count");

    QTest::newRow("three quick adds") << "✚" << 3 << 8;
    QTest::newRow("clear") << "〇" << 1 << 0;
}

// Presses from assistive technology click at once, however fast they come.
void TestKeyboard::accessiblePresses()
{
    QFETCH(QString, glyph);
    QFETCH(int, presses);
    QFETCH(int, count);

    widget->parameterUpdate(5);
    QAccessibleInterface *b = QAccessible::queryAccessibleInterface(button(*widget, glyph));
    QVERIFY(b && b->actionInterface());
    QCOMPARE(b->actionInterface()->actionNames().value(0),
             QAccessibleActionInterface::pressAction());
    for (int i = 0; i < presses; ++i)
        b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(widget->count(), count);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
