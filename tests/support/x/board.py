"""Reading the board from the screen, and solving it.

The fifteen tiles are push-buttons that differ only in their numbers. Their numbers are read
by comparing each cell's ink with the numbers drawn in the font the game asks for (Qt's
stand-in for MS Sans Serif is the system's sans font, 24 pixels high), rendered here by
ImageMagick. The first reading also keeps each tile's own ink as the game drew it, so that
every later reading compares the screen with the screen."""

import heapq
import subprocess

MARGIN = 10
PITCH = 55
TILE = 50
CLIENT = 235
# The middle of a cell: clear of the button's border, its focus frame and its shading.
INNER = 6
INNER_SIZE = TILE - 2 * INNER
INK_FROM = 200  # grey levels below this are ink; the buttons' faces are lighter
SOLVED = tuple(list(range(1, 16)) + [0])


class ReadError(Exception):
    pass


def cell_origin(cell):
    return MARGIN + PITCH * (cell % 4), MARGIN + PITCH * (cell // 4)


def ink_of(gray):
    return [INK_FROM - g if g < INK_FROM else 0 for g in gray]


def bounding_box(ink, size, threshold=60):
    xs = [i % size for i, v in enumerate(ink) if v > threshold]
    ys = [i // size for i, v in enumerate(ink) if v > threshold]
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def difference(a, b, size, shifts):
    """How unlike two ink maps are, at the best of the shifts given, from 0 (the same) to 1."""
    total = sum(a) + sum(b)
    if total == 0:
        return 0.0
    best = None
    for dx, dy in shifts:
        d = 0
        for y in range(size):
            sy = y + dy
            row_a = y * size
            if 0 <= sy < size:
                row_b = sy * size
                for x in range(size):
                    sx = x + dx
                    if 0 <= sx < size:
                        d += abs(a[row_a + x] - b[row_b + sx])
                    else:
                        d += a[row_a + x]
            else:
                d += sum(a[row_a:row_a + size])
        if best is None or d < best:
            best = d
    return best / total


def recentred(ink, size):
    """The ink moved so that its bounding box sits in the middle."""
    box = bounding_box(ink, size)
    if box is None:
        return ink
    dx = (size - (box[2] - box[0])) // 2 - box[0]
    dy = (size - (box[3] - box[1])) // 2 - box[1]
    out = [0] * (size * size)
    for y in range(size):
        for x in range(size):
            v = ink[y * size + x]
            if v and 0 <= x + dx < size and 0 <= y + dy < size:
                out[(y + dy) * size + x + dx] = v
    return out


def rendered_numbers(font_file, pixels=24):
    """Each number's ink, drawn by ImageMagick in the middle of a tile's inner area."""
    templates = {}
    for n in range(1, 16):
        gray = subprocess.run(
            ["convert", "-size", f"{INNER_SIZE}x{INNER_SIZE}", "xc:white", "-font", font_file,
             "-density", "72", "-pointsize", str(pixels), "-fill", "black", "-gravity",
             "center", "-annotate", "+0+0", str(n), "-depth", "8", "gray:-"],
            check=True, capture_output=True).stdout
        if len(gray) != INNER_SIZE * INNER_SIZE:
            raise ReadError(f"ImageMagick drew {len(gray)} bytes for the number {n}")
        templates[n] = recentred(ink_of(list(gray)), INNER_SIZE)
    return templates


def solvable(position):
    tiles = [t for t in position if t]
    inversions = sum(1 for i in range(15) for j in range(i + 1, 15) if tiles[i] > tiles[j])
    blank_row_from_bottom = 4 - position.index(0) // 4
    return (inversions + blank_row_from_bottom) % 2 == 1


class BoardReader:
    def __init__(self, font_file):
        self.rendered = rendered_numbers(font_file)
        self.own = None  # each tile's ink as the game drew it

    def cells(self, image):
        """The ink of each cell of a picture of the window's own area."""
        out = []
        for cell in range(16):
            x, y = cell_origin(cell)
            out.append(ink_of(image.gray(x + INNER, y + INNER, INNER_SIZE, INNER_SIZE)))
        return out

    def read(self, image):
        """The position on the screen: 16 cells row by row, 0 for the blank."""
        inks = self.cells(image)
        blanks = [c for c, ink in enumerate(inks) if bounding_box(ink, INNER_SIZE) is None]
        if len(blanks) != 1:
            raise ReadError(f"{len(blanks)} cells without a number")
        if self.own is None:
            position = self._read_by_font(inks, blanks[0])
            self.own = {position[c]: inks[c] for c in range(16) if position[c]}
            return position
        position = []
        for c, ink in enumerate(inks):
            if c == blanks[0]:
                position.append(0)
                continue
            scores = sorted((difference(ink, own, INNER_SIZE, [(0, 0)]), n)
                            for n, own in self.own.items())
            if scores[0][0] > 0.25:
                raise ReadError(f"cell {c + 1} looks like no tile seen before "
                                f"(nearest {scores[0][1]}, {scores[0][0]:.2f})")
            position.append(scores[0][1])
        if sorted(position) != list(range(16)):
            raise ReadError(f"not a position: {position}")
        return tuple(position)

    def _read_by_font(self, inks, blank):
        shifts = [(dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
        pairs = []
        for c, ink in enumerate(inks):
            if c == blank:
                continue
            centred = recentred(ink, INNER_SIZE)
            for n, rendered in self.rendered.items():
                pairs.append((difference(centred, rendered, INNER_SIZE, shifts), c, n))
        # The closest pairs first; each cell and each number once.
        pairs.sort()
        position = [0] * 16
        used = set()
        worst = 0.0
        for score, c, n in pairs:
            if position[c] or n in used:
                continue
            position[c] = n
            used.add(n)
            worst = max(worst, score)
        position = tuple(position)
        if len(used) != 15 or worst > 0.5 or not solvable(position):
            raise ReadError(f"no sure reading: {position} (worst match {worst:.2f})")
        return position


# Moves as the arrow keys make them: each key slides the tile beyond the blank, on the key's
# far side, into it; so the blank moves against the arrow.
BLANK_STEP = {"Left": (1, 0), "Right": (-1, 0), "Up": (0, 1), "Down": (0, -1)}


def after_key(position, key):
    """The position after the key, or None where the key finds no tile."""
    b = position.index(0)
    dx, dy = BLANK_STEP[key]
    x, y = b % 4 + dx, b // 4 + dy
    if not (0 <= x < 4 and 0 <= y < 4):
        return None
    n = y * 4 + x
    out = list(position)
    out[b], out[n] = out[n], 0
    return tuple(out)


def _distance(position):
    """Manhattan distance plus linear conflicts: never more than the moves left, so a search
    led by it finds short solutions."""
    total = 0
    for i, t in enumerate(position):
        if t:
            total += abs(i % 4 - (t - 1) % 4) + abs(i // 4 - (t - 1) // 4)
    for line in range(4):
        row = [position[line * 4 + x] for x in range(4)]
        row = [t for t in row if t and (t - 1) // 4 == line]
        col = [position[y * 4 + line] for y in range(4)]
        col = [t for t in col if t and (t - 1) % 4 == line]
        for items in (row, col):
            for i in range(len(items)):
                for j in range(i + 1, len(items)):
                    if items[i] > items[j]:
                        total += 2
    return total


def solve(position, weight=1.5, limit=2_000_000):
    """Arrow keys that take the position to the solved one; short, not always the shortest."""
    if not solvable(position):
        raise ReadError(f"unsolvable position {position}")
    start = tuple(position)
    frontier = [(weight * _distance(start), 0, start)]
    came = {start: None}
    cost = {start: 0}
    expanded = 0
    while frontier:
        _, g, current = heapq.heappop(frontier)
        if current == SOLVED:
            keys = []
            while came[current] is not None:
                previous, key = came[current]
                keys.append(key)
                current = previous
            return keys[::-1]
        if g > cost[current]:
            continue
        expanded += 1
        if expanded > limit:
            break
        for key in BLANK_STEP:
            following = after_key(current, key)
            if following is None:
                continue
            if following not in cost or g + 1 < cost[following]:
                cost[following] = g + 1
                came[following] = (current, key)
                heapq.heappush(frontier, (g + 1 + weight * _distance(following), g + 1,
                                          following))
    raise ReadError(f"no solution found for {position}")
