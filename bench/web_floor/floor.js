// The floor: the same fifteen buttons as the game, moved by plain JavaScript, with the same
// slide (11 steps of 5 px, one per tick of 64 Hz, each shown in a frame of its own), the same
// shuffle of 150 random moves, arrows and the box. What the browser costs with no
// WebAssembly and no toolkit.
'use strict';

const title = 'Сдвигуша by Drovnik';
const pitch = 55;
const tick = 1000 / 64;
const cellTile = new Array(17).fill(0); // the tile in each cell, 0 for the blank
const buttons = [];

const form = document.createElement('section');
form.className = 'form';
form.setAttribute('aria-label', title);
form.hidden = true;
const caption = document.createElement('div');
caption.className = 'caption';
caption.textContent = title;
const client = document.createElement('div');
client.className = 'client';
form.append(caption, client);
document.title = title;

function place(tile, cell) {
  buttons[tile].style.left = `${10 + ((cell - 1) % 4) * pitch}px`;
  buttons[tile].style.top = `${10 + Math.floor((cell - 1) / 4) * pitch}px`;
}

for (let tile = 1; tile <= 15; ++tile) {
  const button = document.createElement('button');
  button.type = 'button';
  button.tabIndex = -1;
  button.className = 'tile';
  button.textContent = String(tile);
  button.addEventListener('click', () => enqueue(() => tryMove(tile)));
  buttons[tile] = button;
  client.append(button);
  cellTile[tile] = tile;
  place(tile, tile);
}

const blank = () => cellTile.indexOf(0, 1);
const cellOf = (tile) => cellTile.indexOf(tile, 1);
const solved = () => cellTile.every((tile, cell) => cell === 0 || cell === 16 || tile === cell);

function neighbours(cell) {
  const found = [];
  const column = (cell - 1) % 4;
  if (cell > 4) found.push(cell - 4);
  if (cell <= 12) found.push(cell + 4);
  if (column > 0) found.push(cell - 1);
  if (column < 3) found.push(cell + 1);
  return found;
}

function swap(tile) {
  const from = cellOf(tile);
  const to = blank();
  cellTile[to] = tile;
  cellTile[from] = 0;
  return [from, to];
}

// Input waits while a slide or a box's opening runs: one thing at a time, as in the game.
const queue = [];
let busy = false;
let idleWaiters = [];

function enqueue(action) {
  queue.push(action);
  if (!busy) drain();
}

async function drain() {
  busy = true;
  while (queue.length) {
    await queue.shift()();
  }
  busy = false;
  const waiters = idleWaiters;
  idleWaiters = [];
  waiters.forEach((resolve) => resolve());
}

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

async function tryMove(tile) {
  const from = cellOf(tile);
  if (!neighbours(blank()).includes(from)) return;
  const [, to] = swap(tile);
  const button = buttons[tile];
  const dx = Math.sign(((to - 1) % 4) - ((from - 1) % 4)) * 5;
  const dy = Math.sign(Math.floor((to - 1) / 4) - Math.floor((from - 1) / 4)) * 5;
  let left = parseInt(button.style.left, 10);
  let top = parseInt(button.style.top, 10);
  let deadline = performance.now();
  for (let step = 0; step < 11; ++step) {
    if (step > 0) {
      deadline += tick;
      // A frame to show the step before, then the tick.
      do await frame(); while (performance.now() < deadline);
    }
    left += dx;
    top += dy;
    button.style.left = `${left}px`;
    button.style.top = `${top}px`;
  }
  button.focus();
  if (blank() === 16 && solved()) showBox();
}

function showBox() {
  const box = document.createElement('dialog');
  const id = `box${document.querySelectorAll('dialog.box').length + 1}-${Date.now()}`;
  box.className = 'box';
  box.setAttribute('role', 'alertdialog');
  box.setAttribute('aria-labelledby', `${id}-title`);
  box.setAttribute('aria-describedby', `${id}-text`);
  box.innerHTML = `<form method="dialog"><h2 class="title" id="${id}-title"></h2>` +
    `<p class="text" id="${id}-text">Поздравляю!</p><button class="ok">OK</button></form>`;
  box.querySelector('.title').textContent = title;
  // The box beneath, if any, takes the focus back: what had it before this one may be inert.
  box.addEventListener('close', () => {
    box.remove();
    [...document.querySelectorAll('dialog.box')].at(-1)?.querySelector('.ok').focus();
  });
  document.body.append(box);
  box.showModal();
}

function shuffle() {
  for (let i = 0; i < 150; ++i) {
    const choices = neighbours(blank());
    const tile = cellTile[choices[Math.floor(Math.random() * choices.length)]];
    const [, to] = swap(tile);
    place(tile, to);
  }
}

const arrows = { ArrowLeft: +1, ArrowRight: -1, ArrowUp: +4, ArrowDown: -4 };
document.addEventListener('keydown', (event) => {
  const offset = arrows[event.key];
  if (offset === undefined) return;
  event.preventDefault();
  enqueue(() => {
    const b = blank();
    const from = b + offset;
    if (from < 1 || from > 16 || !neighbours(b).includes(from)) return undefined;
    return tryMove(cellTile[from]);
  });
});

client.addEventListener('dblclick', (event) => {
  if (event.target === client) enqueue(shuffle);
});

shuffle();
document.getElementById('screen').append(form);
form.hidden = false;
window.sdvigusha = {
  ready: Promise.resolve(),
  idle: () => (busy ? new Promise((resolve) => idleWaiters.push(resolve)) : Promise.resolve()),
};
