// Board positions as 16 characters, row by row from the top-left: tiles as the hex digits
// 1..F, the blank as '.', '?' where no tile stands at a cell's corner. And a solver: a
// weighted search, not the shortest solution, found in moments.

export const solved = '123456789ABCDEF.';

export const tileAt = (position, cell) => {
  const c = position[cell - 1];
  return c === '.' || c === '?' ? 0 : parseInt(c, 16);
};
export const cellOf = (position, tile) => position.indexOf(tile === 0 ? '.' : tile.toString(16).toUpperCase()) + 1;
export const complete = (position) => position.length === 16 && !position.includes('?');

export function neighbours(cell) {
  const found = [];
  const column = (cell - 1) % 4;
  if (cell > 4) found.push(cell - 4);
  if (cell <= 12) found.push(cell + 4);
  if (column > 0) found.push(cell - 1);
  if (column < 3) found.push(cell + 1);
  return found;
}

// The position after the tile slid into the blank.
export function slid(position, tile) {
  const from = cellOf(position, tile);
  const to = cellOf(position, 0);
  const cells = [...position];
  [cells[from - 1], cells[to - 1]] = [cells[to - 1], cells[from - 1]];
  return cells.join('');
}

// Each arrow moves the tile on the far side of the blank in the arrow's direction; 0 where
// there is none.
export function tileForKey(position, key) {
  const blank = cellOf(position, 0);
  const column = (blank - 1) % 4;
  const from = { ArrowLeft: column < 3 ? blank + 1 : 0, ArrowRight: column > 0 ? blank - 1 : 0,
    ArrowUp: blank <= 12 ? blank + 4 : 0, ArrowDown: blank > 4 ? blank - 4 : 0 }[key];
  return from ? tileAt(position, from) : 0;
}
export const keyForTile = (position, tile) =>
  ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].find((key) => tileForKey(position, key) === tile);

export const differences = (a, b) => [...a].filter((c, i) => c !== b[i]).length;

export function solvable(position) {
  const tiles = [...position].filter((c) => c !== '.').map((c) => parseInt(c, 16));
  let inversions = 0;
  for (let i = 0; i < tiles.length; ++i) {
    for (let j = i + 1; j < tiles.length; ++j) inversions += tiles[i] > tiles[j] ? 1 : 0;
  }
  const blankRowFromBottom = 4 - Math.floor((cellOf(position, 0) - 1) / 4);
  return (inversions + blankRowFromBottom) % 2 === 1;
}

// Manhattan distance plus linear conflicts: two tiles in their own row (or column) in the
// wrong order each cost two more moves.
function estimate(cells) {
  let total = 0;
  for (let cell = 0; cell < 16; ++cell) {
    const tile = cells[cell];
    if (tile) total += Math.abs((tile - 1) % 4 - cell % 4) + Math.abs(((tile - 1) >> 2) - (cell >> 2));
  }
  for (let line = 0; line < 4; ++line) {
    for (let a = 0; a < 4; ++a) {
      for (let b = a + 1; b < 4; ++b) {
        const ra = cells[line * 4 + a];
        const rb = cells[line * 4 + b];
        if (ra && rb && ((ra - 1) >> 2) === line && ((rb - 1) >> 2) === line && ra > rb) total += 2;
        const ca = cells[a * 4 + line];
        const cb = cells[b * 4 + line];
        if (ca && cb && (ca - 1) % 4 === line && (cb - 1) % 4 === line && ca > cb) total += 2;
      }
    }
  }
  return total;
}

// A binary heap of [priority, key].
class Heap {
  items = [];
  push(item) {
    const a = this.items;
    a.push(item);
    for (let i = a.length - 1; i > 0; ) {
      const parent = (i - 1) >> 1;
      if (a[parent][0] <= a[i][0]) break;
      [a[parent], a[i]] = [a[i], a[parent]];
      i = parent;
    }
  }
  pop() {
    const a = this.items;
    const top = a[0];
    const last = a.pop();
    if (a.length) {
      a[0] = last;
      for (let i = 0; ; ) {
        const l = 2 * i + 1;
        const r = l + 1;
        let m = i;
        if (l < a.length && a[l][0] < a[m][0]) m = l;
        if (r < a.length && a[r][0] < a[m][0]) m = r;
        if (m === i) break;
        [a[m], a[i]] = [a[i], a[m]];
        i = m;
      }
    }
    return top;
  }
  get size() {
    return this.items.length;
  }
}

// The tiles to slide, in order, that solve the position; empty for a solved or unsolvable one.
export function solve(position, weight = 1.6) {
  if (position === solved || !solvable(position)) return [];
  const start = [...position].map((c) => (c === '.' ? 0 : parseInt(c, 16)));
  const key = (cells) => cells.map((t) => t.toString(16)).join('');
  const seen = new Map([[key(start), { g: 0, parent: null, tile: 0 }]]);
  const open = new Heap();
  open.push([weight * estimate(start), key(start)]);
  const goal = key([...solved].map((c) => (c === '.' ? 0 : parseInt(c, 16))));
  while (open.size) {
    const [, k] = open.pop();
    if (k === goal) {
      const tiles = [];
      for (let at = k; seen.get(at).parent !== null; at = seen.get(at).parent) tiles.push(seen.get(at).tile);
      return tiles.reverse();
    }
    const { g } = seen.get(k);
    const cells = [...k].map((c) => parseInt(c, 16));
    const blank = cells.indexOf(0) + 1;
    for (const from of neighbours(blank)) {
      const next = cells.slice();
      next[blank - 1] = next[from - 1];
      next[from - 1] = 0;
      const nk = key(next);
      const known = seen.get(nk);
      if (known && known.g <= g + 1) continue;
      seen.set(nk, { g: g + 1, parent: k, tile: next[blank - 1] });
      open.push([g + 1 + weight * estimate(next), nk]);
    }
  }
  return [];
}
