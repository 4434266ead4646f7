// The analysis page: a board, a FEN field and the engine's best lines as it thinks.
//
// The page knows no chess rules: the engine judges every position and move. A move or a FEN
// becomes "position fen ... [moves m]" followed by "d", whose "Fen is:" line is the position the
// engine now has; a move that leaves the position as it was is not legal, and a FEN the engine
// refuses comes back with an "info string" that says why. A search is stopped, and its
// "bestmove" awaited, before anything else is sent.
import { createEngine } from './quenmoor/quenmoor.mjs';

const startFen = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const pieceSymbols = {
  K: '♔', Q: '♕', R: '♖', B: '♗', N: '♘', P: '♙',
  k: '♚', q: '♛', r: '♜', b: '♝', n: '♞', p: '♟',
};
const files = 'abcdefgh';

const element = (id) => document.getElementById(id);
const statusLine = element('status');
const boardElement = element('board');
const fenInput = element('fen');
const message = element('message');
const goButton = element('go');
const stopButton = element('stop');
const multiPvSelect = element('multipv');

let engine = null;
let fen = startFen;
let lastMove = null;
let chosenSquare = null;
let flipped = false;

// What the engine is doing: a search runs from "go" until its "bestmove"; a question ("d")
// collects lines until the one that answers it.
let searching = false;
let stopWaiters = [];
let question = null;
// Whether the engine should be analysing: a new position restarts the analysis.
let analysing = false;
// The best lines of the running search by their number, and its summary.
let bestLines = new Map();

// One change at a time: each waits for the one before to finish with the engine.
let work = Promise.resolve();
function serially(task) {
  work = work.then(task).catch((error) => { message.textContent = String(error.message ?? error); });
  return work;
}

// The squares, a8 first as White sees the board.
function squareNames() {
  const names = [];
  for (let rank = 8; rank >= 1; rank--) {
    for (let file = 0; file < 8; file++) names.push(files[file] + rank);
  }
  return flipped ? names.reverse() : names;
}

// The pieces of a FEN's placement by square name.
function placement(fenText) {
  const pieces = new Map();
  const rows = fenText.split(' ')[0].split('/');
  rows.forEach((row, index) => {
    let file = 0;
    for (const character of row) {
      if (/[1-8]/.test(character)) {
        file += Number(character);
      } else {
        if (file < 8) pieces.set(files[file] + (8 - index), character);
        file++;
      }
    }
  });
  return pieces;
}

function coordinate(kind, text) {
  const label = document.createElement('span');
  label.className = `coordinate ${kind}`;
  label.textContent = text;
  return label;
}

function drawBoard() {
  const pieces = placement(fen);
  boardElement.replaceChildren();
  for (const name of squareNames()) {
    const square = document.createElement('button');
    square.type = 'button';
    const light = (files.indexOf(name[0]) + Number(name[1])) % 2 === 1;
    square.className = `square ${light ? 'light' : 'dark'}`;
    if (lastMove && (name === lastMove.from || name === lastMove.to)) square.classList.add('last');
    if (name === chosenSquare) square.classList.add('chosen');
    square.dataset.square = name;
    const piece = pieces.get(name);
    square.setAttribute('aria-label', piece ? `${name} ${piece}` : name);
    if (piece) {
      const symbol = document.createElement('span');
      symbol.className = piece === piece.toUpperCase() ? 'piece-white' : 'piece-black';
      // The filled figures for both sides, coloured by the style: the outlined ones are hard
      // to tell from the squares.
      symbol.textContent = pieceSymbols[piece.toLowerCase()];
      square.append(symbol);
    }
    // The ranks along the left edge, the files along the bottom, as the player below sees them.
    if (name[0] === (flipped ? 'h' : 'a')) square.append(coordinate('rank', name[1]));
    if (name[1] === (flipped ? '8' : '1')) square.append(coordinate('file', name[0]));
    boardElement.append(square);
  }
  fenInput.value = fen;
}

// --- The engine's lines -------------------------------------------------------------------

function receiveLine(line) {
  if (question) {
    question.lines.push(line);
    if (question.answered(line)) {
      const { resolve, lines } = question;
      question = null;
      resolve(lines);
    }
  }
  if (line.startsWith('info ')) showInfo(line);
  else if (line.startsWith('bestmove ')) finishSearch(line);
}

// Sends commands and resolves with the lines up to the one that answers them.
function ask(commands, answered) {
  return new Promise((resolve) => {
    question = { answered, lines: [], resolve };
    engine.send(commands);
  });
}

// The words of an "info" line: "depth 12 seldepth 20 score cp 16 ... pv e2e4 e7e5".
function parseInfo(line) {
  const words = line.split(/\s+/).slice(1);
  const info = {};
  for (let index = 0; index < words.length; index++) {
    const word = words[index];
    if (word === 'pv') {
      info.pv = words.slice(index + 1);
      break;
    }
    if (word === 'string') return null;
    if (word === 'score') {
      info.score = { kind: words[index + 1], value: Number(words[index + 2]) };
      index += 2;
      if (words[index + 1] === 'lowerbound' || words[index + 1] === 'upperbound') info.score.bound = words[++index];
    } else if (['depth', 'seldepth', 'nodes', 'nps', 'multipv', 'time'].includes(word)) {
      info[word] = Number(words[++index]);
    }
  }
  return info;
}

// A score from White's side: the engine gives it from the side to move.
function scoreText(score) {
  const sign = fen.split(' ')[1] === 'b' ? -1 : 1;
  const value = score.value * sign;
  const bound = score.bound === 'lowerbound' ? (sign > 0 ? '≥' : '≤')
      : score.bound === 'upperbound' ? (sign > 0 ? '≤' : '≥') : '';
  if (score.kind === 'mate') {
    if (score.value === 0) return '#';
    return `${bound}${value > 0 ? '' : '-'}M${Math.abs(value)}`;
  }
  const pawns = value / 100;
  return `${bound}${pawns > 0 ? '+' : ''}${pawns.toFixed(2)}`;
}

function showInfo(line) {
  const info = parseInfo(line);
  if (!info) return;
  if (info.nodes !== undefined) element('nodes').textContent = info.nodes.toLocaleString('en');
  if (info.nps !== undefined) element('nps').textContent = info.nps.toLocaleString('en');
  if (!info.pv || !info.score) return;
  element('depth').textContent = String(info.depth);
  bestLines.set(info.multipv ?? 1, info);
  drawLines();
}

function drawLines() {
  const body = element('lines').tBodies[0];
  body.replaceChildren();
  for (const number of [...bestLines.keys()].sort((a, b) => a - b)) {
    const info = bestLines.get(number);
    const row = body.insertRow();
    row.insertCell().textContent = String(number);
    const score = row.insertCell();
    score.className = 'score';
    score.textContent = scoreText(info.score);
    row.insertCell().textContent = String(info.depth);
    const moves = row.insertCell();
    moves.className = 'line';
    moves.textContent = info.pv.join(' ');
  }
}

function finishSearch(line) {
  searching = false;
  const [, move] = line.split(/\s+/);
  element('bestmove').textContent = move === '(none)' ? 'none: the game is over' : move;
  for (const resolve of stopWaiters.splice(0)) resolve();
  updateButtons();
}

// --- What the page asks of the engine ------------------------------------------------------

function stopSearch() {
  if (!searching) return Promise.resolve();
  return new Promise((resolve) => {
    stopWaiters.push(resolve);
    engine.send('stop');
  });
}

function startSearch() {
  bestLines = new Map();
  drawLines();
  for (const id of ['depth', 'nodes', 'nps', 'bestmove']) element(id).textContent = '–';
  searching = true;
  engine.send(`position fen ${fen}\ngo infinite`);
  updateButtons();
}

// Sets the engine's position and takes the one it reports: the engine's own reading of the FEN,
// after the move when there is one. Resolves with the engine's complaint, or null.
async function setPosition(fenText, move) {
  await stopSearch();
  const lines = await ask(`position fen ${fenText}${move ? ` moves ${move}` : ''}\nd`,
      (line) => line.startsWith('Fen is: '));
  const complaint = lines.find((line) => line.startsWith('info string '));
  if (complaint) {
    // The engine kept the position it had; the page's stays that one too.
    await ask(`position fen ${fen}\nd`, (line) => line.startsWith('Fen is: '));
    return complaint.slice('info string '.length);
  }
  const reported = lines.find((line) => line.startsWith('Fen is: ')).slice('Fen is: '.length);
  if (move && reported === fenText) return `${move} is not a legal move here`;
  fen = reported;
  return null;
}

async function changePosition(fenText, move) {
  const complaint = await setPosition(fenText, move);
  message.textContent = complaint ?? '';
  if (!complaint) {
    lastMove = move ? { from: move.slice(0, 2), to: move.slice(2, 4) } : null;
    element('bestmove').textContent = '–';
  }
  chosenSquare = null;
  drawBoard();
  if (analysing) startSearch();
}

function clickSquare(name) {
  if (!engine) return;
  if (!chosenSquare) {
    if (!placement(fen).has(name)) return;
    chosenSquare = name;
    drawBoard();
    return;
  }
  if (chosenSquare === name) {
    chosenSquare = null;
    drawBoard();
    return;
  }
  const piece = placement(fen).get(chosenSquare);
  const lastRank = name[1] === '8' || name[1] === '1';
  const promotion = (piece === 'P' || piece === 'p') && lastRank ? element('promotion').value : '';
  const move = chosenSquare + name + promotion;
  serially(() => changePosition(fen, move));
}

function updateButtons() {
  goButton.disabled = !engine || searching;
  stopButton.disabled = !engine || !searching;
}

// --- Start-up ------------------------------------------------------------------------------

boardElement.addEventListener('click', (event) => {
  const square = event.target.closest('.square');
  if (square) clickSquare(square.dataset.square);
});
element('fen-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const text = fenInput.value.replace(/\s+/g, ' ').trim();
  if (text && engine) serially(() => changePosition(text));
});
element('start-position').addEventListener('click', () => {
  if (engine) serially(() => changePosition(startFen));
});
element('flip').addEventListener('click', () => {
  flipped = !flipped;
  drawBoard();
});
goButton.addEventListener('click', () => {
  analysing = true;
  serially(async () => {
    await stopSearch();
    startSearch();
  });
});
stopButton.addEventListener('click', () => {
  analysing = false;
  serially(stopSearch);
});
multiPvSelect.addEventListener('change', () => {
  serially(async () => {
    await stopSearch();
    engine.send(`setoption name MultiPV value ${multiPvSelect.value}`);
    if (analysing) startSearch();
  });
});

drawBoard();
try {
  engine = await createEngine({
    onLine: (line, stream) => {
      if (line.startsWith('Quenmoor ')) statusLine.textContent = `Engine ready: ${line}`;
      // The page runs no "bench" or "perft": what comes on the error stream is a failure.
      if (stream === 'error') message.textContent = line;
      receiveLine(line);
    },
  });
  engine.send(`setoption name MultiPV value ${multiPvSelect.value}`);
  updateButtons();
} catch (error) {
  statusLine.textContent = error.message;
  statusLine.classList.add('problem');
}
