#ifndef ROUNDPROGRESS_H
#define ROUNDPROGRESS_H

#include <QFont>
#include <QPen>
#include <QWidget>

#include <memory>
#include <optional>

class Announcer;
class PanelMover;
class QPushButton;

// The water-cup counter: a frameless, always-on-top translucent panel whose
// white arc grows by one eighth of a ring for each cup. The window is exactly
// the 225 x 225 panel.
class RoundProgress : public QWidget
{
    Q_OBJECT

public:
    RoundProgress();
    ~RoundProgress() override;

    int count() const { return schedule; }

    // A drag hands the moving to the desktop's mover; until one is set,
    // the panel moves itself.
    void setMover(std::unique_ptr<PanelMover> mover);

public slots:
    void parameterUpdate(int p);
    void click_add();
    void click_clear();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void installWindowIcon();

    int schedule = 0;
    // Drag state: where the left button went down, and the last offset moved.
    std::optional<QPoint> _startPos;
    std::optional<QPoint> _endPos;
    bool _isTracking = false;
    QPen pen;
    QPen background_arc_pen;
    QFont caption_font;
    QPushButton *clear_label = nullptr;
    QPushButton *add_label = nullptr;
    Announcer *announcer = nullptr;
    std::unique_ptr<PanelMover> mover;
};

#endif // ROUNDPROGRESS_H
