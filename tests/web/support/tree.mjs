// The game as assistive technology reads it: from the page's accessibility tree, never from its
// elements. Each engine's driver gives that tree its own way:
// - Chromium, over the DevTools protocol, the whole tree (Accessibility.getFullAXTree): roles,
//   names, descriptions, the focused node, each node's parent as the tree has it (aria-owns
//   included), and the element behind each node for its place on the screen.
// - Firefox, over WebDriver BiDi, no tree: only the nodes whose computed role and accessible
//   name match a query (browsingContext.locateNodes, puppeteer's ::-p-aria), each in the DOM
//   below a node given. So there the rows are the grid's nodes of role row, the cells each row's
//   of role gridcell, and a cell's contents the name Firefox computes for it from what it owns
//   (a cell's name comes from its contents): the cell named "7" is where tile 7 is, the one
//   named "" the blank. Names can be matched, not read; the focus is the element's, and a box's
//   text its paragraph's.

const aria = (role, name) => `::-p-aria([role="${role}"]${name === undefined ? '' : `[name="${name}"]`})`;

// The position in the notation of solver.mjs that cells (row by row, the tile in each, 0 for
// none) make.
const positionOf = (cells) => cells.flat().map((tile) => (tile ? tile.toString(16).toUpperCase() : '.')).join('');

// Chromium: one whole tree per reading.
class ChromiumTree {
  constructor(session) {
    this.session = session;
  }

  async nodes() {
    const { nodes } = await this.session.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    // The children a reader meets: an ignored node gives way to its own.
    const children = (node) =>
      (node.childIds ?? []).flatMap((id) => {
        const child = byId.get(id);
        if (!child) return [];
        return child.ignored ? children(child) : [child];
      });
    const below = (node) => children(node).flatMap((child) => [child, ...below(child)]);
    return { all: below(nodes[0]), below, children };
  }

  // The board, or null when no grid is in the tree. `screen`: each button's box too.
  async board({ screen = false } = {}) {
    const { all, children } = await this.nodes();
    const grids = all.filter((node) => node.role?.value === 'grid');
    if (grids.length === 0) return null;
    if (grids.length > 1) throw new Error(`${grids.length} grids in the tree`);
    const [grid] = grids;
    const rows = children(grid);
    const cells = [];
    const buttons = [];
    let focused = 0;
    for (const row of rows) {
      if (row.role?.value !== 'row') throw new Error(`the grid holds a ${row.role?.value}`);
      const line = [];
      for (const cell of children(row)) {
        if (cell.role?.value !== 'gridcell') throw new Error(`a row holds a ${cell.role?.value}`);
        const inside = children(cell);
        const [button] = inside;
        if (inside.length > 1 || (button && button.role?.value !== 'button')) {
          throw new Error(`a cell holds ${inside.map((node) => node.role?.value).join(', ')}`);
        }
        const tile = button ? Number(button.name?.value) : 0;
        if (button && !(tile >= 1 && tile <= 15)) throw new Error(`a button named "${button.name?.value}"`);
        if (button && isFocused(button)) focused = tile;
        if (button) buttons[tile] = button;
        line.push(tile);
      }
      cells.push(line);
    }
    const result = { name: grid.name?.value ?? '', cells, position: positionOf(cells), focused };
    if (screen) {
      result.area = await this.boxOf(grid);
      result.boxes = [];
      for (let tile = 1; tile <= 15; ++tile) {
        if (buttons[tile]) result.boxes[tile] = await this.boxOf(buttons[tile]);
      }
    }
    return result;
  }

  // Where a node's element is on the screen: {x, y, width, height} in CSS px.
  async boxOf(node) {
    const { model } = await this.session.send('DOM.getBoxModel', { backendNodeId: node.backendDOMNodeId });
    const [x1, y1, x2, , , y3] = model.border;
    return { x: x1, y: y1, width: x2 - x1, height: y3 - y1 };
  }

  // The open message boxes: a dialog, alert or alertdialog, with its name, its description,
  // its buttons' names, and which of them has the focus.
  async boxes() {
    const { all, below } = await this.nodes();
    const boxes = all.filter((node) => ['dialog', 'alertdialog', 'alert'].includes(node.role?.value));
    return boxes.map((box) => {
      const buttons = below(box).filter((node) => node.role?.value === 'button');
      return {
        role: box.role.value,
        name: box.name?.value ?? '',
        description: box.description?.value ?? '',
        buttons: buttons.map((button) => button.name?.value ?? ''),
        focused: buttons.find(isFocused)?.name?.value ?? null,
      };
    });
  }

  async close() {
    await this.session.detach();
  }
}

function isFocused(node) {
  return (node.properties ?? []).some((property) => property.name === 'focused' && property.value?.value === true);
}

// Firefox: nodes found by role and name, each known by its shared id. The queries go to the
// browsing context itself: puppeteer's ::-p-aria sends the same ones, several times slower
// through its handles (which only the screen's boxes and a box's text need here).
class FirefoxTree {
  constructor(page, names) {
    this.page = page;
    this.context = page.mainFrame().browsingContext;
    this.names = names;
  }

  // The ids of the nodes of `role` (named `name`, if given) in the DOM below `under`.
  async find(role, name, under) {
    const value = name === undefined ? { role } : { role, name };
    const nodes = await this.context.locateNodes({ type: 'accessibility', value }, under ? [{ sharedId: under }] : []);
    return nodes.map((node) => node.sharedId);
  }

  // Which of `candidates` names the node `id` of `role`, or null.
  async nameOf(id, role, candidates = this.names, under = undefined) {
    for (const name of candidates) {
      if ((await this.find(role, name, under)).includes(id)) return name;
    }
    return null;
  }

  async focusedId() {
    const focused = await this.page.evaluateHandle(() => document.activeElement);
    const id = focused.remoteValue().sharedId;
    await focused.dispose();
    return id;
  }

  async board({ screen = false } = {}) {
    const grids = await this.find('grid');
    if (grids.length === 0) return null;
    if (grids.length > 1) throw new Error(`${grids.length} grids in the tree`);
    const [grid] = grids;
    const rows = await this.find('row', undefined, grid);
    const lines = await Promise.all(rows.map((row) => this.find('gridcell', undefined, row)));
    // The cell each tile's name finds, and the blank's.
    const tiles = [...Array(16).keys()];
    const named = await Promise.all(tiles.map((tile) => this.find('gridcell', tile ? String(tile) : '', grid)));
    const cells = lines.map((line) => line.map(() => null));
    for (const tile of tiles) {
      const row = lines.findIndex((line) => line.includes(named[tile][0]));
      if (named[tile].length !== 1 || row < 0) {
        throw new Error(`${named[tile].length} cells named "${tile || ''}", ${row < 0 ? 'none' : 'one'} in a row`);
      }
      cells[row][lines[row].indexOf(named[tile][0])] = tile;
    }
    const buttons = await Promise.all(tiles.slice(1).map((tile) => this.find('button', String(tile), grid)));
    const focusedId = await this.focusedId();
    const focused = buttons.findIndex((found) => found.includes(focusedId)) + 1;
    const name = await this.nameOf(grid, 'grid');
    const result = { name: name ?? '?', cells, position: positionOf(cells), focused };
    if (screen) {
      const area = await this.page.$(aria('grid'));
      result.area = await area.boundingBox();
      result.boxes = [];
      for (let tile = 1; tile <= 15; ++tile) {
        const button = await area.$(aria('button', String(tile)));
        if (button) result.boxes[tile] = await button.boundingBox();
      }
    }
    return result;
  }

  async boxes() {
    const found = [];
    for (const role of ['alertdialog', 'dialog', 'alert']) {
      for (const box of await this.find(role)) found.push([role, box]);
    }
    const focusedId = await this.focusedId();
    const boxes = [];
    for (const [role, box] of found) {
      const buttons = await this.find('button', undefined, box);
      const names = [];
      for (const button of buttons) names.push((await this.nameOf(button, 'button', ['OK'], box)) ?? '?');
      // Its text: its paragraphs' own, as the page wrote them.
      const handle = await this.page.$(aria(role));
      const texts = handle ? await handle.$$(aria('paragraph')) : [];
      const description = (await Promise.all(texts.map((text) => text.evaluate((p) => p.textContent)))).join('\n');
      boxes.push({
        role,
        name: (await this.nameOf(box, role)) ?? '?',
        description,
        buttons: names,
        focused: names[buttons.indexOf(focusedId)] ?? null,
      });
    }
    return boxes;
  }

  async close() {}
}

// The reader for a page in `engine`. `names`: what a grid or a box may be named (Firefox can
// only match names, not read them).
export async function treeOf(page, engine, { names = [] } = {}) {
  if (engine === 'chromium') return new ChromiumTree(await page.createCDPSession());
  return new FirefoxTree(page, names);
}
