#include "roundprogress.h"

#include "announcer.h"
#include "desktop/panelmover.h"
#include "fonts/fontchoice.h"
#include "glyphbutton.h"
#include "icon/icon.h"
#include "mouseposition.h"

#include <QApplication>
#include <QConicalGradient>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QRegion>
#include <QTextLayout>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// One eighth of the ring per cup, clockwise from 12 o'clock, in 1/16 degree.
// Computed in double and clamped to one turn: more than a turn draws the same
// closed ring, and the clamp keeps huge counts from overflowing the int span.
int progressSpan(int cups)
{
    const double angle = 360.0 * cups / 8;
    const double fullTurn = 360.0 * 16;
    return static_cast<int>(std::clamp(-angle * 16, -fullTurn, fullTurn));
}

QPen arcPen(const QColor &color)
{
    QConicalGradient gradient(50, 50, 91);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color);

    QPen pen;
    pen.setBrush(gradient);
    pen.setWidth(8);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

QString captionText(int cups)
{
    return QStringLiteral("今天第%1杯水").arg(cups);
}

// Qt 6.9 and later give a line of text the height of the fonts its glyphs
// come from alone; before, the label's first family counted too. The cup's
// line, all emoji, would lose the first family's taller ascent and put the
// glyph 8 pixels higher in the ring. Margins give the label that line back.
void keepFirstFamilysLine(QLabel *label)
{
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QFontMetricsF first(label->font());
    const int above = qRound(first.ascent() - line.ascent());
    const int below = qRound(first.descent() - line.descent());
    if (above > 0 || below > 0)
        label->setContentsMargins(0, std::max(above, 0), 0, std::max(below, 0));
}

} // namespace

RoundProgress::RoundProgress()
    : QWidget(nullptr)
    , mover(std::make_unique<WindowMover>())
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    installWindowIcon();

    FontChoice fonts;
    // Every caption's characters, any count's digits among them.
    caption_font = fonts.forText(QFont(QStringLiteral("微软雅黑"), 13),
                                 QStringLiteral("今天第0123456789杯水"));

    const QString cupGlyph = QStringLiteral("🥛");
    auto *cup = new QLabel(cupGlyph, this);
    cup->move(73, 76);
    cup->setFont(fonts.forText(QFont(QStringLiteral("黑体"), 45), cupGlyph));
    // Read as a water cup, not as the emoji's own name, "glass of milk".
    cup->setAccessibleName(QStringLiteral("水杯"));

    const auto button = [this, &fonts](const QString &glyph, const QString &name) {
        const QFont font(QStringLiteral("黑体"), 20);
        return new GlyphButton(glyph, name, fonts.forText(font, glyph), this);
    };
    clear_label = button(QStringLiteral("〇"), QStringLiteral("清零"));
    clear_label->move(180, 180);
    connect(clear_label, &QPushButton::clicked, this, &RoundProgress::click_clear);
    add_label = button(QStringLiteral("✚"), QStringLiteral("加一杯"));
    add_label->move(15, 180);
    connect(add_label, &QPushButton::clicked, this, &RoundProgress::click_add);
    auto *close = button(QStringLiteral("×"), QStringLiteral("退出"));
    close->move(180, 15);
    connect(close, &QPushButton::clicked, qApp, &QApplication::quit);
    // Only now: laying the cup out before would load fonts too early for
    // the narrowing.
    fonts.keepOnlyChosen();
    keepFirstFamilysLine(cup);

    // The window is the panel and nothing more: a larger one would confine
    // drags under window managers that keep windows on screen, and swallow
    // clicks beside the panel on Wayland. A fixed size also makes tiling
    // compositors float it.
    setFixedSize(225, 225);

    // Tab goes round in screen order, add first; the reset never comes first.
    setTabOrder(add_label, clear_label);
    setTabOrder(clear_label, close);
    // Keys go to the panel itself, which ignores them, until the user tabs to
    // a button: a Space typed into the wrong window must not clear the count.
    setFocus();

    announcer = new Announcer(this);

    // Read at every start, so short: what it is and how to use it.
    setAccessibleName(captionText(schedule));
    setAccessibleDescription(QStringLiteral("喝水杯数计数器。Tab 键选择按钮，空格键按下。"));
}

RoundProgress::~RoundProgress() = default;

void RoundProgress::setMover(std::unique_ptr<PanelMover> m)
{
    if (m)
        mover = std::move(m);
}

// The icon is decoded in memory: a temporary file in the working directory
// could clobber a file of the user's, write through a planted link, or fail
// in a read-only directory. Without Qt's ICO reader the window simply has no
// icon.
void RoundProgress::installWindowIcon()
{
    QPixmap icon;
    if (icon.loadFromData(QByteArray::fromBase64(Icon().ig), "ICO"))
        setWindowIcon(icon);
}

namespace {

const QRectF captionBand(0, 0, 225, 50);
// The square the track ring and the arc are drawn in, along its inscribed
// circle.
const QRectF ringSquare(38, 50, 149, 149);

// What a new count changes: the old and the new caption, and the stretch of
// the ring between the old arc's end and the new one's, round caps and
// antialiasing included. The cup inside the ring and the buttons beside
// them lie outside that, so neither they nor their opacity effects are
// painted again.
QRegion countChange(const QWidget *panel, const QFont &font, int before, int after)
{
    const double from = std::abs(progressSpan(before)) / 16.0;
    const double to = std::abs(progressSpan(after)) / 16.0;
    const QPointF centre = ringSquare.center();
    const double radius = ringSquare.width() / 2;
    // The ring's 8 wide stroke, and 2 more on either side.
    const auto disc = [centre](double reach) {
        return QRegion(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach)
                               .toAlignedRect(),
                       QRegion::Ellipse);
    };
    const QRegion ring = disc(radius + 6) - disc(radius - 6);
    const QFontMetrics metrics(font, panel);
    QRegion changed;
    for (int cups : {before, after})
        changed += metrics.boundingRect(captionBand.toRect(), Qt::AlignCenter, captionText(cups))
                           .adjusted(-2, -2, 2, 2);
    // A cap reaches 4 beyond the arc's end, 6 degrees at the inner edge.
    const double first = std::min(from, to) - 6;
    const double last = std::max(from, to) + 6;
    if (last - first >= 360)
        return changed + ring;
    // Clockwise from 12 o'clock, a sector far enough out to hold the ring.
    QPolygonF sector;
    sector << centre;
    for (double degrees = first;; degrees = std::min(degrees + 5, last)) {
        const double radians = qDegreesToRadians(degrees);
        sector << centre + QPointF(std::sin(radians), -std::cos(radians)) * 120;
        if (degrees >= last)
            break;
    }
    return changed + (ring & QRegion(sector.toPolygon()));
}

} // namespace

// The picture depends on nothing but the count, so a repaint is asked for
// only when it changes, and only of what changes; an idle panel costs no CPU.
void RoundProgress::parameterUpdate(int p)
{
    if (p == schedule)
        return;
    const int before = schedule;
    schedule = p;
    setAccessibleName(captionText(schedule));
    announcer->announce(captionText(schedule));
    update(countChange(this, caption_font, before, schedule));
}

void RoundProgress::click_add()
{
    if (schedule < std::numeric_limits<int>::max())
        parameterUpdate(schedule + 1);
}

void RoundProgress::click_clear()
{
    parameterUpdate(0);
}

void RoundProgress::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // What is repainted starts transparent: Qt 6.8's Wayland backing store
    // copies the last frame into a fresh buffer and does not clear it, and
    // the translucent panel drawn over itself would darken.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 100));
    painter.drawRoundedRect(QRect(0, 0, 225, 225), 10, 10);

    background_arc_pen = arcPen(QColor(255, 255, 255, 50));
    painter.setPen(background_arc_pen);
    painter.drawArc(ringSquare, 0, 360 * 16);

    pen = arcPen(QColor(0xFF, 0xFF, 0xFF));
    painter.setPen(pen);
    painter.drawArc(ringSquare, 90 * 16, progressSpan(schedule));

    painter.setFont(caption_font);
    painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    painter.drawText(captionBand, Qt::AlignCenter, captionText(schedule));

    // The keyboard focus ring, around the focused button rather than on it so
    // that the glyph stays as it is; a white core between black edges shows on
    // any desktop.
    if (QWidget *focused = QApplication::focusWidget();
        focused && focused->parentWidget() == this) {
        const QRectF ring = QRectF(focused->geometry()).adjusted(-4, -4, 4, 4);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0), 4));
        painter.drawRoundedRect(ring, 5, 5);
        painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 2));
        painter.drawRoundedRect(ring, 5, 5);
    }
}

// A button tabbed to is forgotten when the user turns to another window, so
// that coming back and typing presses nothing.
void RoundProgress::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        setFocus();
    QWidget::changeEvent(event);
}

// Without a title bar the panel is moved by dragging it with the left button.
void RoundProgress::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    GlyphButton::endKeyboardUse(this);
    // The desktop may move the window itself, following the pointer.
    if (!mover->press(*this, mousePosition(e)))
        return;
    _isTracking = true;
    _startPos = mousePosition(e);
}

void RoundProgress::mouseMoveEvent(QMouseEvent *e)
{
    if (!_isTracking)
        return;
    // The move puts the grabbed point under the cursor. It goes by the
    // cursor's screen position: moves queued before the last move() took
    // effect carry window positions relative to where the window was, and
    // applying those offsets again would throw the panel off the screen.
    _endPos = globalMousePosition(e) - *_startPos - pos();
    mover->moveBy(*this, *_startPos, *_endPos);
}

void RoundProgress::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        if (_isTracking)
            mover->release(*this);
        _isTracking = false;
        _startPos.reset();
        _endPos.reset();
    }
}
