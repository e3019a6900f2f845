// The rules by which the panel follows a drag, where it places itself (a
// layer surface) and where Xwayland places it (GNOME): the grabbed point
// stays under the pointer, the finger or the pen, whatever the compositor
// holds back, and nothing the pointer did not do moves the panel.

#include "dragscript.h"

#include <QtTest>

class TestDragTracker : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
};

// A mouse pressed on the panel's body at (112, 100), handed on by Qt.
#define MOUSE "at 112,100; press; qt-press 112,100; "

void TestDragTracker::rules_data()
{
    QTest::addColumn<QString>("script");

    // The mouse.
    QTest::newRow("mouse: follows its positions")
            << MOUSE "state following; by pointer; target 500,300;"
                     "move 30,-40 to 142,60; target 530,260;"
                     // Placed there: positions come against it.
                     "commit 530,260; confirm; move 5,5 to 117,105; target 535,265";
    QTest::newRow("mouse: the release's own motion counts, what Qt hands on after it not")
            << MOUSE "move 37,-35 to 149,65; commit 537,265; confirm;"
                     "motion 2,0; pos 114,100; release; frame; state let-go; target 539,265;"
                     // Qt hands the release on only after the pointer went
                     // on to × and clicked it.
                     "move 150,-20 to 264,80; press; release; target 539,265;"
                     "qt-release; state idle";
    QTest::newRow("mouse: the next drag starts where the pointer was last told to be")
            << MOUSE "move 30,0 to 142,100; release; qt-release;"
                     // Placed beyond the pointer, which stays: KWin sends no
                     // new position for that.
                     "commit 600,300; confirm; press; qt-press 42,100;"
                     "move 1,1 to 43,101; target 601,301";
    QTest::newRow("mouse: after the release, a position against the placement under way")
            << MOUSE "move 10,5 to 122,105; commit 510,305; release; qt-release;"
                     // sway places the surface at once and tells where the
                     // pointer, which stays, now is in it.
                     "at 112,100; confirm; press; qt-press 112,100;"
                     "move -10,-5 to 102,95; target 500,300";
    QTest::newRow("mouse: after the release, a position against the old placement")
            << MOUSE "move 10,5 to 122,105; commit 510,305; release; qt-release;"
                     "move 3,0 to 125,105; confirm; press; qt-press 115,100;"
                     "move -10,-5 to 105,95; target 500,300";
    QTest::newRow("mouse: after the release, a jump against the confirmed placement")
            << MOUSE "move 10,5 to 122,105; commit 510,305; release; qt-release;"
                     // A remote desktop's pointer jumps, with no motion: to
                     // a point nearer the pointer's last one against the
                     // placement under way than against the confirmed one.
                     "at 116,103; confirm; press; qt-press 106,98;"
                     "move -10,-5 to 96,93; target 500,300";
    QTest::newRow("mouse: held by the barrier, settled")
            << MOUSE "move 20,0 to 132,100; commit 520,300; confirm;"
                     "move 1,0 held x100; target 520,300;"
                     // Let go by the barrier, the pointer moves on from
                     // where it was held.
                     "move 7,0 to 119,100; target 527,300";
    QTest::newRow("mouse: held by the barrier, a placement under way")
            << MOUSE "move 20,0 to 132,100; commit 520,300;"
                     "move 1,0 held x100; target 520,300;"
                     "confirm; move 7,0 to 119,100; target 527,300";
    QTest::newRow("mouse: pushed into the layout's edge, the position is the truth")
            << MOUSE "move 10,0 to 122,100; commit 510,300; confirm;"
                     // The pointer stopped at the edge after 3 of its 8
                     // pixels, then is held.
                     "move 8,0 to 115,100; target 513,300; move 300,0 held; target 513,300;"
                     "move -800,0 to -685,100; target -287,300";
    // Between a commit and its confirmation a position may come against the
    // old placement or the new one: the pointer's own motion tells which.
    QTest::newRow("mouse: a position against the new placement before it is confirmed")
            << MOUSE "move 10,0 to 122,100; commit 510,300;"
                     // sway moves the surface at once and sends where the
                     // pointer now is in it, with no motion of its own.
                     "at 112,100; target 510,300; move 6,2 to 118,102; target 516,302";
    QTest::newRow("mouse: positions against the old placement before it is confirmed")
            << MOUSE "move 10,0 to 122,100; commit 510,300;"
                     "move 6,2 to 128,102; move 4,0 to 132,102; target 520,302;"
                     "confirm; move 1,0 to 123,102; target 521,302";
    QTest::newRow("mouse: input after a confirmation still against the older placement")
            << MOUSE "move 10,0 to 122,100; commit 510,300; move 10,0 to 132,100;"
                     "commit 520,300; confirm; move 3,0 to 135,100; target 523,300;"
                     "move 3,0 to 128,100; target 526,300;"
                     "confirm; move 1,0 to 119,100; target 527,300";
    QTest::newRow("mouse: press on a button starts no drag")
            << "at 27,192; press; state idle; move 40,0 to 67,192; release; state idle;"
               // A pen's press later starts from where the pen is.
               "qt-press 112,100; by qt; target 500,300";
    QTest::newRow("mouse: press, moves and release before Qt hands on the press")
            << "at 112,100; press; move 200,100 to 312,200; release;"
               "qt-press 112,100; qt-move 312,200; target 700,400";

    // Pointers that give positions and no motion: a tablet, a remote
    // desktop, a finger, a pen through Qt.
    QTest::newRow("tablet: positions against the confirmed placement")
            << MOUSE "at 162,110; target 550,310; commit 550,310; at 192,110; target 580,310;"
                     "confirm; at 152,100; target 590,310";
    QTest::newRow("finger: the first one down drags")
            << "down 3 112,100; down 4 172,160; qt-press 112,100; by finger; state following;"
               "touch 4 22,100; touch 3 137,135;"
               // The mouse resting elsewhere takes no part.
               "move 9,9 to 1,1; target 525,335; up 3; state let-go; qt-release; state idle";
    QTest::newRow("finger: Qt's release ends the drag before the lift")
            // Qt makes a touch taken back a release; the compositor sends
            // no lift for it.
            << "down 3 112,100; qt-press 112,100; touch 3 140,100; qt-release; state idle;"
               "down 5 112,100; qt-press 112,100; by finger; touch 5 122,100; target 510,300";
    QTest::newRow("pen: a Qt press without a press of the pointer")
            << "at 20,200; qt-press 112,100; state following; by qt;"
               "qt-move 42,145; target 430,345; commit 430,345; confirm;"
               "qt-move 107,100; target 425,345; qt-release; state idle";

    // Ended from outside.
    QTest::newRow("output removed mid-drag")
            << MOUSE "move 10,10 to 122,110; cancel; state idle; by none;"
                     // The button still down moves nothing.
                     "move 50,0 to 172,110; state idle; follow not;"
                     "release; qt-release; state idle;"
                     // The next press is a drag of its own.
                     "at 112,100; press; qt-press 112,100; by pointer; target 500,300";
    QTest::newRow("touch cancelled")
            << "down 3 112,100; qt-press 112,100; touch 3 140,100; target 528,300;"
               // The compositor sends nothing more of the touch taken back.
               "cancel; state idle; touch 3 200,100; state idle; qt-release;"
               "down 5 112,100; qt-press 112,100; by finger; touch 5 122,100; target 510,300";

    // GNOME.
    QTest::newRow("GNOME mouse: follows its raw motion at Qt's moves")
            << "raw-press; x-press 112,100; raw 10,0; raw 20,-5; x-move 30,-5; window 530,295";
    QTest::newRow("GNOME mouse: raw motion after Qt's last move counts at the release")
            << "raw-press; x-press 112,100; raw 30,0; x-move 30,0; raw 25,5; window 530,300;"
               "x-release; window 555,305";
    QTest::newRow("GNOME mouse: motion between the X server's press and Qt's counts")
            << "raw 50,50; raw-press; raw 4,2; x-press 112,100; raw 6,0; x-move 10,2;"
               "window 510,302";
    QTest::newRow("GNOME mouse: held at the screen's edge while the mouse goes on")
            << "raw-press; x-press 112,100; raw 1307,0; raw 300,0; x-move 1307,0; window 1807,300;"
               "raw -800,0; x-move 507,0; x-release; window 1007,300";
    QTest::newRow("GNOME mouse at scale 2: raw motion in device pixels")
            << "ratio 2; raw-press; x-press 112,100; raw 40,-20; x-move 20,-10; window 520,290;"
               "x-release; window 520,290";
    QTest::newRow("GNOME 50 mouse at scale 2: Xwayland scaled by Mutter, raw motion in its "
                  "layout's pixels")
            << "ratio 2; raw-pixels 2; raw-press; x-press 112,100; raw 20,-10; x-move 20,-10;"
               "window 520,290; x-release; window 520,290";
    QTest::newRow("GNOME tablet, finger: moved once, at the release")
            << "raw-press; x-press 112,100; x-move 60,20; window 500,300; x-move 80,30;"
               "x-release; window 580,330";
    QTest::newRow("GNOME finger after a mouse drag: moved at the release")
            << "raw-press; x-press 112,100; raw 30,0; x-move 30,0; x-release; window 530,300;"
               // A finger presses no button of the X server's.
               "x-press 112,100; x-move 60,20; window 530,300; x-release; window 590,320";
    QTest::newRow("GNOME: a press on a button moves nothing")
            << "raw-press; raw 10,0; x-release; window 500,300";

    // The grabbed point under the pointer at every frame of a mouse drag:
    // across the barrier and back, pushed into the layout's edge and back;
    // each placement taken at once or a frame later and confirmed two frames
    // after its commit (KWin: at the end of its turn, two round trips).
    const QString barrier = QStringLiteral(" 1000,0 -1000,0 600,40");
    const QString edge = QStringLiteral(" 2360,0 -800,0 0,700 0,-200");
    const QString jumps = QStringLiteral(" 1500,0 -1500,20 1500,0 -300,0 -1000,-20");
    for (const char *kind : {"KWin", "sway"}) {
        const QString sweep = QStringLiteral("sweep %1 ").arg(QString::fromLatin1(kind).toLower());
        QTest::addRow("%s: across the barrier and back", kind) << sweep + "15 0 0" + barrier;
        QTest::addRow("%s: into the edge and back", kind) << sweep + "15 0 0" + edge;
        QTest::addRow("%s: across the barrier, placements under way", kind)
                << sweep + "100 1 2" + barrier;
        QTest::addRow("%s: jumps across the barrier, placements under way", kind)
                << sweep + "3000 1 2" + jumps;
    }

    // When the panel follows.
    QTest::newRow("mouse: placed at every frame, once the last placement is confirmed")
            << MOUSE "move 1,0 to 113,100; follow now; commit 501,300; follow not;"
                     "move 1,0 to 114,100; follow not; confirm; follow now;"
                     "commit 502,300; confirm; move 1,0 to 113,100; follow now;"
                     "release; follow not";
    QTest::newRow("a placement is confirmed by its second round trip, not its first")
            << MOUSE "move 1,0 to 113,100; commit 501,300; trip; follow not; confirmed 500,300;"
                     "trip; follow now; confirmed 501,300";
    QTest::newRow("two placements under way are confirmed in order")
            << MOUSE "move 1,0 to 113,100; commit 501,300; commit 502,300; trip; trip;"
                     "trip; confirmed 501,300; follow not; trip; confirmed 502,300; follow now";
    QTest::newRow("tablet: placed when the positions pause")
            << MOUSE "at 113,100; follow pause; wait 19; follow pause; wait 1; follow now;"
                     "commit 501,300; confirm; at 114,100; follow pause; wait 20; follow now";
    QTest::newRow("tablet: placed every 100 ms while the positions go on")
            << MOUSE "wait 19; at 113,100; follow pause; wait 19; at 114,100; follow pause;"
                     "wait 19; at 115,100; wait 19; at 116,100; wait 19; at 117,100;"
                     "follow pause; wait 19; at 118,100; follow now; target 506,300;"
                     "commit 506,300; confirm; wait 19; at 113,100; follow pause";
    QTest::newRow("finger: placed when it pauses")
            << "down 3 112,100; qt-press 112,100; touch 3 130,100; follow pause;"
               "wait 20; follow now; up 3; follow not";
    QTest::newRow("pen: placed when it pauses")
            << "qt-press 112,100; qt-move 130,100; follow pause; wait 20; follow now;"
               "commit 518,300; follow not";
}

void TestDragTracker::rules()
{
    QFETCH(QString, script);
    const QString failure = play(script);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestDragTracker)
#include "tst_dragtracker.moc"
