// The game as a tree of moves: the root is the set-up position, each node a move played from
// its parent's position. A node's first child continues its line; the others are variations.
// Playing a move that the current node already has goes to that child; any other move starts a
// new variation, so an earlier line is never lost. chess.js judges every move and writes every
// FEN and SAN; PGN comes in through chess.js's reader and goes out from the tree.
import { Chess, DEFAULT_POSITION, validateFen } from 'chess.js';

export const startFen = DEFAULT_POSITION;

// The tags of an exported game, in the order PGN's seven-tag roster gives them.
const rosterTags = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];

let nextId = 1;

function makeNode(parent, move, fen) {
  return { id: nextId++, parent, children: [], move, fen, comment: '', evaluation: null, mark: null };
}

// The move as the engine writes it: from, to and the promotion piece, "e7e8q".
export function uciOf(move) {
  return move.from + move.to + (move.promotion ?? '');
}

export class GameTree {
  constructor(fen = startFen, headers = {}) {
    this.root = makeNode(null, null, fen);
    this.current = this.root;
    this.headers = { ...headers };
  }

  // A tree set up from a FEN, or an { error } that says why chess.js refuses it.
  static fromFen(fen) {
    const text = fen.trim().replace(/\s+/g, ' ');
    const { ok, error } = validateFen(text);
    if (!ok) return { error };
    const chess = new Chess(text);
    const headers = text === startFen ? {} : { SetUp: '1', FEN: chess.fen() };
    return { tree: new GameTree(chess.fen(), headers) };
  }

  // A tree of a PGN's main line with its tags and comments, or an { error }. Variations in
  // the PGN are passed over: chess.js reads the main line only.
  static fromPgn(text) {
    const chess = new Chess();
    try {
      chess.loadPgn(text);
    } catch (error) {
      return { error: error.message };
    }
    const headers = chess.getHeaders();
    const comments = new Map(chess.getComments().map(({ fen, comment }) => [fen, comment]));
    const moves = chess.history({ verbose: true });
    const tree = new GameTree(moves.length > 0 ? moves[0].before : chess.fen(), headers);
    tree.root.comment = comments.get(tree.root.fen) ?? '';
    let node = tree.root;
    for (const move of moves) {
      const child = makeNode(node, { san: move.san, from: move.from, to: move.to, promotion: move.promotion }, move.after);
      child.comment = comments.get(move.after) ?? '';
      node.children.push(child);
      node = child;
    }
    return { tree };
  }

  // The nodes from the root to `node`, both included.
  pathTo(node = this.current) {
    const path = [];
    for (let step = node; step; step = step.parent) path.push(step);
    return path.reverse();
  }

  // The moves from the root to `node`, as the engine writes them.
  uciMoves(node = this.current) {
    return this.pathTo(node).slice(1).map((step) => uciOf(step.move));
  }

  // A chess.js game played from the root to `node`, which knows the repetitions on the way.
  chessAt(node = this.current) {
    const chess = new Chess(this.root.fen);
    for (const step of this.pathTo(node).slice(1)) chess.move(step.move);
    return chess;
  }

  // The legal moves of `node`'s position, as chessground wants them: from-square to targets.
  destinations(node = this.current) {
    const targets = new Map();
    for (const move of new Chess(node.fen).moves({ verbose: true })) {
      if (!targets.has(move.from)) targets.set(move.from, []);
      if (!targets.get(move.from).includes(move.to)) targets.get(move.from).push(move.to);
    }
    return targets;
  }

  // Plays a move ({ from, to, promotion } or a SAN string) from the current node and goes to
  // it; returns the node, or null for a move that is not legal there.
  play(move) {
    const chess = new Chess(this.current.fen);
    let played;
    try {
      played = chess.move(move);
    } catch {
      return null;
    }
    const existing = this.current.children.find((child) => child.move.san === played.san);
    if (existing) {
      this.current = existing;
      return existing;
    }
    const child = makeNode(this.current, { san: played.san, from: played.from, to: played.to, promotion: played.promotion }, played.after);
    this.current.children.push(child);
    this.current = child;
    return child;
  }

  goTo(node) {
    this.current = node;
  }

  back() {
    if (this.current.parent) this.current = this.current.parent;
  }

  forward() {
    if (this.current.children.length > 0) this.current = this.current.children[0];
  }

  toStart() {
    this.current = this.root;
  }

  toEnd() {
    while (this.current.children.length > 0) this.current = this.current.children[0];
  }

  // Takes back the current move: it and all that followed it are removed, and its parent
  // becomes the current node.
  takeBack() {
    const node = this.current;
    if (!node.parent) return false;
    node.parent.children = node.parent.children.filter((child) => child !== node);
    this.current = node.parent;
    return true;
  }

  // The main line from the root: the root, then each first child.
  mainLine() {
    const nodes = [this.root];
    while (nodes.at(-1).children.length > 0) nodes.push(nodes.at(-1).children[0]);
    return nodes;
  }

  // The game from the root to the end of the line through the current node: the current node's
  // ancestors, then its first children.
  currentLine() {
    const nodes = this.pathTo(this.current);
    while (nodes.at(-1).children.length > 0) nodes.push(nodes.at(-1).children[0]);
    return nodes;
  }

  // The PGN of the whole tree, variations in parentheses, with each node's comment and, when
  // `withEvaluations`, the evaluation that the analysis or review left on it as "[%eval 0.35]"
  // (pawns from White's side, "#3" or "#-3" for a mate).
  toPgn({ withEvaluations = true, result } = {}) {
    const headers = { Event: '?', Site: '?', Date: '????.??.??', Round: '?', White: '?', Black: '?', Result: '*', ...this.headers };
    if (result) headers.Result = result;
    if (this.root.fen !== startFen) {
      headers.SetUp = '1';
      headers.FEN = this.root.fen;
    }
    const tags = [...rosterTags, ...Object.keys(headers).filter((tag) => !rosterTags.includes(tag))];
    const lines = tags.map((tag) => `[${tag} "${String(headers[tag]).replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"]`);
    const words = [];
    const commentOf = (node) => {
      const parts = [];
      if (withEvaluations && node.evaluation) parts.push(`[%eval ${evaluationTag(node.evaluation)}]`);
      if (node.comment) parts.push(node.comment.replace(/}/g, ')'));
      return parts.length > 0 ? `{ ${parts.join(' ')} }` : null;
    };
    const rootComment = commentOf(this.root);
    if (rootComment) words.push(rootComment);
    writeLine(this.root, words, commentOf, true);
    words.push(headers.Result);
    return `${lines.join('\n')}\n\n${wrap(words.join(' '), 79)}\n`;
  }
}

// The move number and side of a node's position, from its FEN: "12." before White's move,
// "12..." before Black's.
function moveNumberOf(fen) {
  const fields = fen.split(' ');
  return { number: Number(fields[5]), white: fields[1] === 'w' };
}

// Writes the line that follows `node`: its first child, that child's variations (the node's
// other children) in parentheses, then the first child's own line. A move number comes before
// each White move, and before a Black move that opens a line or follows a comment or variation.
function writeLine(node, words, commentOf, numberFirst) {
  let parent = node;
  let needNumber = numberFirst;
  while (parent.children.length > 0) {
    const [main, ...variations] = parent.children;
    writeMove(parent, main, words, commentOf, needNumber);
    needNumber = Boolean(commentOf(main));
    for (const variation of variations) {
      words.push('(');
      writeMove(parent, variation, words, commentOf, true);
      writeLine(variation, words, commentOf, Boolean(commentOf(variation)));
      words.push(')');
      needNumber = true;
    }
    parent = main;
  }
}

function writeMove(parent, child, words, commentOf, needNumber) {
  const { number, white } = moveNumberOf(parent.fen);
  if (white) words.push(`${number}.`);
  else if (needNumber) words.push(`${number}...`);
  words.push(child.move.san);
  const comment = commentOf(child);
  if (comment) words.push(comment);
}

export function evaluationTag(score) {
  if (score.kind === 'mate') return score.value === 0 ? '#0' : `#${score.value}`;
  return (score.value / 100).toFixed(2);
}

function wrap(text, width) {
  const lines = [];
  let line = '';
  for (const word of text.split(' ')) {
    if (line && line.length + 1 + word.length > width) {
      lines.push(line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  if (line) lines.push(line);
  return lines.join('\n');
}

// What the position of `node` is, as a player is told: checkmate, stalemate, a draw and why,
// check, or the side to move; `over` says whether the game has ended there, `check` whether
// the side to move is in check.
export function positionState(tree, node = tree.current) {
  const chess = tree.chessAt(node);
  const side = chess.turn() === 'w' ? 'White' : 'Black';
  const other = chess.turn() === 'w' ? 'Black' : 'White';
  if (chess.isCheckmate()) {
    return { over: true, check: true, result: chess.turn() === 'w' ? '0-1' : '1-0', text: `Checkmate: ${other} wins` };
  }
  if (chess.isStalemate()) return { over: true, result: '1/2-1/2', text: `Stalemate: ${side} has no move, a draw` };
  if (chess.isInsufficientMaterial()) return { over: true, result: '1/2-1/2', text: 'Draw: neither side can mate' };
  if (chess.isThreefoldRepetition()) return { over: true, result: '1/2-1/2', text: 'Draw by threefold repetition' };
  if (chess.isDrawByFiftyMoves()) return { over: true, result: '1/2-1/2', text: 'Draw by the fifty-move rule' };
  const check = chess.inCheck();
  return { over: false, check, result: '*', text: `${side} to move${check ? ', in check' : ''}` };
}

// The SAN of an engine line (its moves as "e2e4") from a position, up to the first move that
// is not legal there; each with the number of its move and whether White plays it.
export function sanLine(fen, uciMoves, limit = uciMoves.length) {
  const chess = new Chess(fen);
  const moves = [];
  for (const text of uciMoves.slice(0, limit)) {
    let played;
    try {
      played = chess.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    } catch {
      break;
    }
    const { number, white } = moveNumberOf(played.before);
    moves.push({ san: played.san, uci: text, number, white });
  }
  return moves;
}
