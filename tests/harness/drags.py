"""What the tests check of a drag on desktops where the panel places itself
(a layer surface): it follows the pointer during the drag, not only at the
release; at any pace; and released, it lies whole on the output the pointer
is on. Outputs are (left, top, width, height) in the layout's logical
pixels."""

from harness import panel as p
from harness.above import burst, grabbed
from harness.checks import check


def drag(pointer, corner, way, pause=0.002, moves=20, look=None, grab=p.BODY):
    """Drags the panel by its body, at `grab` in it; returns where its
    corner is to be. With `look`, checks halfway, the button still held,
    that the panel has come along: look(corner) says whether it is there."""
    start = p.on_screen(corner, grab)
    pointer.move_to(*start)
    pointer.button(True)
    if look:
        half = (way[0] // 2, way[1] // 2)
        burst(pointer, start, half, moves // 2)
        at = grabbed(pointer, (start[0] + half[0], start[1] + half[1]))
        check(look((at[0] - grab[0], at[1] - grab[1])), "during the drag the panel follows the pointer")
        way = (start[0] + way[0] - at[0], start[1] + way[1] - at[1])
        start = at
        moves -= moves // 2
    burst(pointer, start, way, moves, pause)
    pointer.button(False)
    at = grabbed(pointer, (start[0] + way[0], start[1] + way[1]))
    return at[0] - grab[0], at[1] - grab[1]


def whole_on(output, corner):
    """Where a panel with its corner there lies once kept whole on the output."""
    left, top, width, height = output
    return (max(left, min(corner[0], left + width - p.SIZE)), max(top, min(corner[1], top + height - p.SIZE)))


def across_outputs(pointer, panel_at, corner, first, second):
    """From the first output, to the right of which lies the second: a burst,
    a paced drag, a look during a drag, a release with the pointer just
    across the border while the panel's corner is still on the first, one
    past the second's outer corner, and back. panel_at(corner) says whether
    the panel lies there. Returns the panel's corner, on the first output."""
    corner = drag(pointer, corner, (200, 100))
    check(panel_at(corner), "a burst of moves with no pause moves it by the pointer's offset")
    corner = drag(pointer, corner, (-200, -100), pause=0.05)
    check(panel_at(corner), "so do moves 50 ms apart")
    corner = drag(pointer, corner, (-300, 160), look=panel_at)
    check(panel_at(corner), "and it ends by the pointer's offset")

    # The pointer a few pixels onto the second output, the panel's corner
    # still on the first: it goes where the pointer is.
    target = (second[0] + 4, corner[1] + p.BODY[1] - 30)
    start = p.on_screen(corner, p.BODY)
    pointer.move_to(*start)
    pointer.button(True)
    burst(pointer, start, (target[0] - start[0], target[1] - start[1]))
    at = grabbed(pointer, target)
    # Held at the border by KWin's edge barrier: pushed on, as a user does.
    for _ in range(40):
        if at[0] >= second[0]:
            break
        pointer.move_to(at[0] + 10, at[1])
        at = grabbed(pointer, target)
    pointer.button(False)
    at = grabbed(pointer, at)
    corner = whole_on(second, (at[0] - p.BODY[0], at[1] - p.BODY[1]))
    check(panel_at(corner), "released with the pointer just across, it lies whole on the second output")

    # Past the second output's bottom right corner: kept whole on it.
    right, bottom = second[0] + second[2], second[1] + second[3]
    dropped = drag(pointer, corner, (right - 8 - corner[0] - p.BODY[0], bottom - 6 - corner[1] - p.BODY[1]))
    corner = whole_on(second, dropped)
    check(panel_at(corner), "released by the output's outer corner, it lies whole on it")

    # Back, by way of a jump across the whole layout to its left edge.
    way = (first[0] + 300 - corner[0], first[1] + 200 - corner[1])
    start = p.on_screen(corner, p.BODY)
    pointer.move_to(*start)
    pointer.button(True)
    pointer.move_to(first[0], start[1])
    burst(pointer, start, way)
    pointer.button(False)
    at = grabbed(pointer, (start[0] + way[0], start[1] + way[1]))
    corner = (at[0] - p.BODY[0], at[1] - p.BODY[1])
    check(panel_at(corner), "dragged back by way of a jump across the layout, it lands by the pointer's offset")
    return corner
