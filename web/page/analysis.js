// The analysis page: the board, the game's tree of moves, the engine's lines as it thinks, and
// game review and play against the engine. This module wires the parts together; each part
// lives in a module of its own.
//
// The analysis follows the current position: it restarts when the position changes, and only
// then, so a move the board refuses (a piece dropped on a square it cannot reach) leaves the
// running search alone.
import { BoardView } from './board_view.js';
import { EngineSession } from './engine_session.js';
import { EvaluationBar } from './eval_bar.js';
import { GameTree, positionState, startFen } from './game_tree.js';
import { GraphView } from './graph_view.js';
import { LinesView } from './lines_view.js';
import { MoveListView } from './move_list_view.js';
import { PlayController } from './play.js';
import { reviewLine } from './review.js';
import { Settings, settingLimits } from './settings.js';
import { whiteScore } from './uci.js';

const element = (id) => document.getElementById(id);
const statusLine = element('status');
const message = element('message');
const fenInput = element('fen');

const session = new EngineSession();
let tree = new GameTree();
let settings = null;
let mode = 'analysis';
// Whether the player wants the analysis running, and the node that the running one is of.
let analysing = true;
let analysedNode = null;
let latestLines = new Map();
let drawPending = false;
let reviewed = null;

const board = new BoardView(element('board'), { onMove: (move) => playMove(move) });
const bar = new EvaluationBar(element('eval-bar'));
const moveList = new MoveListView(element('moves'), { onSelect: (node) => goTo(node) });
const linesView = new LinesView(element('lines'), { onPlay: (moves) => playLine(moves) });
const graph = new GraphView(element('graph'), {
  onSelect: (index) => { if (reviewed && reviewed.nodes[index]) goTo(reviewed.nodes[index]); },
});
const play = new PlayController({
  session,
  getTree: () => tree,
  refresh: () => refresh(),
  onEnd: (text) => endPlay(text),
  clockElements: { w: element('clock-w'), b: element('clock-b') },
  skillDefault: 20,
});

// A line under the board: a refusal or failure, or with `news` a plain report (a game loaded,
// a FEN copied, a game over).
function say(text, { news = false } = {}) {
  message.textContent = text;
  message.classList.toggle('news', news);
}

// --- Drawing the position -----------------------------------------------------------------

function refresh() {
  const node = tree.current;
  const state = positionState(tree);
  const playing = mode === 'play';
  board.show({
    fen: node.fen,
    turn: node.fen.split(' ')[1],
    lastMove: node.move,
    check: Boolean(state.check),
    destinations: state.over ? new Map() : tree.destinations(),
    movable: playing ? (play.humanColor === 'w' ? 'white' : 'black') : 'both',
  });
  fenInput.value = node.fen;
  element('position-state').textContent = state.text;
  element('position-state').classList.toggle('over', state.over);
  moveList.show(tree);
  if (reviewed) showGraph();
  updateButtons();
  followAnalysis();
}

function updateButtons() {
  const ready = session.ready;
  const busy = mode !== 'analysis';
  element('go').disabled = !ready || busy || analysing;
  element('stop').disabled = !ready || busy || !analysing;
  element('review').disabled = !ready || mode === 'play';
  element('review').textContent = mode === 'review' ? 'Cancel review' : 'Review game';
  element('play-start').disabled = !ready || busy;
  element('play-stop').disabled = mode !== 'play';
  element('take-back').disabled = !tree.current.parent || mode === 'review';
  for (const id of ['to-start', 'back', 'forward', 'to-end', 'new-game', 'set-fen', 'pgn-load']) {
    element(id).disabled = mode !== 'analysis';
  }
}

// --- Analysis -----------------------------------------------------------------------------

function clearAnalysis() {
  latestLines = new Map();
  linesView.clear();
  board.showArrows([]);
  for (const id of ['depth', 'nodes', 'nps', 'bestmove']) element(id).textContent = '–';
}

// Starts the analysis of the current position when it should run and is of another position.
function followAnalysis() {
  if (!session.ready || mode !== 'analysis') return;
  if (!analysing) {
    if (analysedNode) {
      analysedNode = null;
      session.stop();
    }
    return;
  }
  if (analysedNode === tree.current) return;
  const node = tree.current;
  analysedNode = node;
  clearAnalysis();
  const state = positionState(tree);
  if (state.over) {
    session.stop();
    const side = node.fen.split(' ')[1];
    bar.show(state.result === '1/2-1/2' ? { kind: 'cp', value: 0 } : { kind: 'mate', value: 0, mated: side });
    element('bestmove').textContent = 'none: the game is over';
    return;
  }
  session.search({
    fen: tree.root.fen,
    moves: tree.uciMoves(node),
    limits: 'infinite',
    onInfo: (info) => receiveInfo(node, info),
  }).then(({ bestMove }) => {
    if (analysedNode === node && bestMove) element('bestmove').textContent = sanOf(node, bestMove);
  });
  // How many analyses have started, for the page's test: a refused move starts none.
  document.body.dataset.analyses = String(Number(document.body.dataset.analyses ?? 0) + 1);
}

function sanOf(node, uci) {
  const move = tree.chessAt(node).move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
  return move.san;
}

function receiveInfo(node, info) {
  if (info.nodes !== undefined) element('nodes').textContent = info.nodes.toLocaleString('en');
  if (info.nps !== undefined) element('nps').textContent = info.nps.toLocaleString('en');
  if (!info.pv || !info.score || info.pv.length === 0) return;
  latestLines.set(info.multipv ?? 1, info);
  if ((info.multipv ?? 1) === 1) {
    element('depth').textContent = String(info.depth);
    if (!info.score.bound) node.evaluation = whiteScore(info.score, node.fen.split(' ')[1]);
  }
  // Lines come many times a second: they are drawn once a frame.
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    if (analysedNode !== node) return;
    linesView.show(node.fen, latestLines);
    const best = latestLines.get(1);
    if (best) bar.show(whiteScore(best.score, node.fen.split(' ')[1]));
    const firsts = [...latestLines.keys()].sort((a, b) => a - b).map((number) => latestLines.get(number).pv[0]);
    board.showArrows(firsts);
    document.body.dataset.arrow = firsts[0] ?? '';
  });
}

// --- Moves and positions ------------------------------------------------------------------

function playMove(move) {
  const before = tree.current;
  const node = tree.play(move);
  if (!node) {
    // The board lets only legal moves through; this is the safety net, and it changes nothing.
    board.show({ fen: before.fen, turn: before.fen.split(' ')[1], destinations: tree.destinations() });
    return;
  }
  say('');
  refresh();
  if (mode === 'play') play.humanMoved();
}

function playLine(moves) {
  if (mode !== 'analysis') return;
  for (const uci of moves) {
    if (!tree.play({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] })) break;
  }
  refresh();
}

function goTo(node) {
  if (mode !== 'analysis' || !node) return;
  tree.goTo(node);
  refresh();
}

function replaceTree(newTree) {
  tree = newTree;
  reviewed = null;
  graph.clear();
  element('review-summary').textContent = '';
  refresh();
}

async function setFen(text) {
  const { tree: newTree, error } = GameTree.fromFen(text);
  if (error) {
    say(`Not a valid FEN: ${error}`);
    return;
  }
  if (session.ready) {
    analysedNode = null;
    const refusal = await session.checkPosition(newTree.root.fen);
    if (refusal) {
      say(`The engine refuses this position: ${refusal}`);
      fenInput.value = tree.current.fen;
      analysedNode = null;
      followAnalysis();
      return;
    }
  }
  say('');
  replaceTree(newTree);
}

function loadPgn(text) {
  const { tree: newTree, error } = GameTree.fromPgn(text);
  if (error) {
    say(`The PGN could not be read: ${error}`);
    return;
  }
  if (newTree.root.children.length === 0 && !/\[|\d\./.test(text)) {
    say('The PGN could not be read: it has no tags and no moves.');
    return;
  }
  say(`Loaded a game of ${newTree.mainLine().length - 1} half-moves.`, { news: true });
  newTree.goTo(newTree.root);
  replaceTree(newTree);
}

function exportPgn() {
  const end = tree.mainLine().at(-1);
  const state = positionState(tree, end);
  const text = tree.toPgn({ result: state.over ? state.result : tree.headers.Result });
  element('pgn').value = text;
  const link = element('pgn-download');
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([text], { type: 'application/x-chess-pgn' }));
  link.hidden = false;
  return text;
}

// --- Review -------------------------------------------------------------------------------

function showGraph() {
  const index = reviewed.nodes.indexOf(tree.current);
  graph.show(reviewed.expected, reviewed.nodes.slice(1).map((node) => node.mark), index);
}

async function review() {
  if (mode === 'review') {
    reviewed.cancel = true;
    return;
  }
  const nodes = tree.currentLine();
  mode = 'review';
  analysedNode = null;
  clearAnalysis();
  const progressBar = element('review-progress');
  progressBar.hidden = false;
  progressBar.value = 0;
  const state = { nodes, expected: [], cancel: false };
  reviewed = state;
  for (const node of nodes) node.mark = null;
  updateButtons();
  const started = performance.now();
  try {
    await session.setOptions([['MultiPV', 1]]);
    state.expected = await reviewLine({
      session, tree, nodes,
      limits: `nodes ${settings.values.reviewNodes}`,
      progress: (done, total) => {
        progressBar.value = done / total;
        element('review-summary').textContent = `Reviewing: ${done} of ${total} positions`;
      },
      cancelled: () => state.cancel,
    });
  } finally {
    await session.setOptions([['MultiPV', settings.values.lines]]);
    mode = 'analysis';
    progressBar.hidden = true;
  }
  const seconds = (performance.now() - started) / 1000;
  document.body.dataset.reviewSeconds = seconds.toFixed(1);
  const counts = { w: {}, b: {} };
  nodes.slice(1).forEach((node, index) => {
    if (!node.mark) return;
    const side = nodes[index].fen.split(' ')[1];
    counts[side][node.mark.mark] = (counts[side][node.mark.mark] ?? 0) + 1;
  });
  const plural = { inaccuracy: 'inaccuracies', mistake: 'mistakes', blunder: 'blunders' };
  const describe = (side) => Object.keys(plural).map((mark) => {
    const count = counts[side][mark] ?? 0;
    return `${count} ${count === 1 ? mark : plural[mark]}`;
  }).join(', ');
  element('review-summary').textContent = state.cancel
    ? 'Review cancelled.'
    : `Reviewed ${nodes.length} positions in ${seconds.toFixed(1)} s at ${settings.values.reviewNodes.toLocaleString('en')} nodes each. ` +
      `White: ${describe('w')}. Black: ${describe('b')}.`;
  document.body.dataset.review = state.cancel ? 'cancelled' : 'done';
  refresh();
}

// --- Play ---------------------------------------------------------------------------------

async function startPlay() {
  mode = 'play';
  analysedNode = null;
  clearAnalysis();
  bar.show(null);
  board.setOrientation(settings.values.playSide);
  say('');
  refresh();
  await play.start(settings.values);
  refresh();
}

function endPlay(text) {
  mode = 'analysis';
  say(`Game over: ${text}. The game is in the move list; export it as PGN below.`, { news: true });
  element('pgn-panel').open = true;
  refresh();
}

// --- Settings -----------------------------------------------------------------------------

function bindSetting(id, name, apply) {
  const input = element(id);
  input.value = String(settings.values[name]);
  input.addEventListener('change', () => {
    const kept = settings.set(name, input.type === 'number' ? Number(input.value) : input.value);
    input.value = String(kept);
    apply?.(kept);
  });
}

async function applyEngineOptions() {
  analysedNode = null;
  await session.setOptions(settings.engineOptions());
  followAnalysis();
}

function setUpSettings() {
  const limits = settingLimits(session.options, navigator.hardwareConcurrency);
  settings = new Settings(limits);
  const hash = element('hash');
  for (let size = limits.hashMin; size <= limits.hashMax; size *= 2) hash.add(new Option(String(size), String(size)));
  if (![...hash.options].some((option) => option.value === String(settings.values.hash))) {
    hash.add(new Option(String(settings.values.hash), String(settings.values.hash)));
  }
  element('threads').max = String(limits.threadsMax);
  element('skill').min = String(limits.skillMin);
  element('skill').max = String(limits.skillMax);
  play.skillDefault = limits.skillMax;
  if (limits.evaluations.length > 0) {
    const evaluation = element('evaluation');
    for (const name of limits.evaluations) evaluation.add(new Option(name, name));
    for (const item of document.querySelectorAll('.evaluation-setting')) item.hidden = false;
    bindSetting('evaluation', 'evaluation', applyEngineOptions);
  }
  bindSetting('multipv', 'lines', applyEngineOptions);
  bindSetting('threads', 'threads', applyEngineOptions);
  bindSetting('hash', 'hash', applyEngineOptions);
  bindSetting('review-nodes', 'reviewNodes');
  for (const [id, name] of [['play-side', 'playSide'], ['skill', 'skill'], ['time-mode', 'timeMode'],
    ['move-seconds', 'moveSeconds'], ['clock-minutes', 'clockMinutes'], ['clock-increment', 'clockIncrement']]) {
    bindSetting(id, name);
  }
}

// --- Start-up -----------------------------------------------------------------------------

function bindControls() {
  element('to-start').addEventListener('click', () => goTo(tree.root));
  element('back').addEventListener('click', () => goTo(tree.current.parent));
  element('forward').addEventListener('click', () => goTo(tree.current.children[0]));
  element('to-end').addEventListener('click', () => { if (mode === 'analysis') { tree.toEnd(); refresh(); } });
  element('take-back').addEventListener('click', () => {
    if (mode === 'review') return;
    if (mode === 'play') {
      // In a game the player's last move goes, and the engine's answer to it with it.
      if (tree.current.fen.split(' ')[1] === play.humanColor && tree.current.parent?.parent) tree.takeBack();
      if (session.searching) session.stop();
    }
    tree.takeBack();
    refresh();
  });
  element('flip').addEventListener('click', () => board.flip());
  element('new-game').addEventListener('click', () => setFen(startFen));
  // The FEN field wraps on a narrow screen, but Enter still sets the FEN.
  fenInput.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    element('fen-form').requestSubmit();
  });
  element('fen-form').addEventListener('submit', (event) => {
    event.preventDefault();
    if (mode === 'analysis') setFen(fenInput.value);
  });
  element('copy-fen').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(tree.current.fen);
      say('FEN copied.', { news: true });
    } catch {
      fenInput.select();
      say(document.execCommand?.('copy') ? 'FEN copied.' : 'Select the FEN and copy it.', { news: true });
    }
  });
  element('go').addEventListener('click', () => {
    analysing = true;
    analysedNode = null;
    refresh();
  });
  element('stop').addEventListener('click', () => {
    analysing = false;
    session.stop();
    analysedNode = null;
    updateButtons();
  });
  element('review').addEventListener('click', () => review());
  element('play-start').addEventListener('click', () => startPlay());
  element('play-stop').addEventListener('click', () => {
    tree.headers.Result = play.humanColor === 'w' ? '0-1' : '1-0';
    play.stop(`${play.humanColor === 'w' ? 'White' : 'Black'} resigned`);
  });
  element('pgn-load').addEventListener('click', () => loadPgn(element('pgn').value));
  element('pgn-file').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    if (!file) return;
    const text = await file.text();
    element('pgn').value = text;
    loadPgn(text);
    event.target.value = '';
  });
  element('pgn-export').addEventListener('click', () => exportPgn());
  document.addEventListener('keydown', (event) => {
    if (event.target.closest?.('input, textarea, select') || event.altKey || event.ctrlKey || event.metaKey) return;
    const moves = { ArrowLeft: () => tree.current.parent, ArrowRight: () => tree.current.children[0],
      Home: () => tree.root, End: () => tree.mainLine().at(-1) };
    if (!moves[event.key] || mode !== 'analysis') return;
    event.preventDefault();
    if (event.key === 'End') tree.toEnd();
    else if (moves[event.key]()) tree.goTo(moves[event.key]());
    refresh();
  });
}

async function startEngine() {
  const started = performance.now();
  try {
    await session.start({ onProblem: (line) => say(line) });
  } catch (error) {
    statusLine.textContent = error.message;
    statusLine.classList.add('problem');
    document.body.dataset.engine = 'missing';
    return;
  }
  setUpSettings();
  await session.setOptions(settings.engineOptions());
  const ready = performance.now();
  window.quenmoorTimings = { engineReadyMilliseconds: ready, engineStartMilliseconds: ready - started };
  statusLine.textContent = `Engine ready: ${session.name}`;
  document.body.dataset.engine = 'ready';
  refresh();
}

bindControls();
refresh();
startEngine();
