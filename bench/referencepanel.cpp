/*
 * Draws a fixed picture around one number, the count of cups, which sets both the arc's length and
 * the caption. A left release raises the count and asks for a repaint of just the two areas that
 * depend on it. A separate function builds the window with the labels.
 */
#include "referencepanel.h"

#include <QConicalGradient>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QRect captionBand(0, 0, 225, 50);
// Half the stroke lies outside the 149 wide ring at (38, 50), so the box starts 4 earlier and is
// 149 + 2 * 4 = 157 wide.
const QRect ringBox(34, 46, 157, 157); // the ring, its 8 wide stroke and its antialiasing

// The same pens as the panel's, a conical gradient of one colour.
QPen ringPen(const QColor &color)
{
    QConicalGradient gradient(50, 50, 91);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color);
    QPen pen(QBrush(gradient), 8);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

ReferencePanel::ReferencePanel()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(225, 225);
}

void ReferencePanel::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 100));
    painter.drawRoundedRect(rect(), 10, 10);
    const QRectF ring(38, 50, 149, 149);
    painter.setPen(ringPen(QColor(255, 255, 255, 50)));
    painter.drawArc(ring, 0, 360 * 16);
    painter.setPen(ringPen(Qt::white));
    // Angles are in sixteenths of a degree, from twelve o'clock, negative for clockwise. Three
    // cups give -2160, or 135 degrees; from eight on the ring stays full.
    painter.drawArc(ring, 90 * 16, -std::min(cups, 8) * 45 * 16);
    painter.setFont(QFont(QStringLiteral("微软雅黑"), 13));
    painter.setPen(Qt::white);
    painter.drawText(captionBand, Qt::AlignCenter, QStringLiteral("今天第%1杯水").arg(cups));
}

void ReferencePanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ++cups;
    update(captionBand);
    update(ringBox);
}

// The caller owns the window, which in turn owns its layout and labels.
QWidget *makeTextsWindow()
{
    auto *window = new QWidget;
    window->resize(225, 225);
    auto *layout = new QVBoxLayout(window);
    auto *caption = new QLabel(QStringLiteral("今天第0杯水"), window);
    caption->setFont(QFont(QStringLiteral("微软雅黑"), 13));
    auto *glyphs = new QLabel(QStringLiteral("🥛 ✚ 〇 ×"), window);
    glyphs->setFont(QFont(QStringLiteral("黑体"), 20));
    layout->addWidget(caption);
    layout->addWidget(glyphs);
    return window;
}
