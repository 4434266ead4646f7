// Game review: every position of a game searched to one budget, and each move judged by what
// it cost its player in expected score.
//
// A position's score (from White's side) becomes White's expected score through the logistic
// curve of uci.js's expectedScore, mates being certain results. A move's loss is its player's
// expected score before it less that after it, both as the engine sees the positions, never
// below zero. That measure is kind to a player already lost or already winning (a rook more or
// less hardly changes a won game's result) and strict in a balanced one, which is where a
// player's errors decide games.
import { expectedScore, whiteScore } from './uci.js';
import { positionState } from './game_tree.js';

// The least loss in expected score of each mark, the heaviest first.
export const markThresholds = [
  { mark: 'blunder', symbol: '??', least: 0.3 },
  { mark: 'mistake', symbol: '?', least: 0.2 },
  { mark: 'inaccuracy', symbol: '?!', least: 0.1 },
];

// The nodes per position of a review unless the settings say otherwise.
export const defaultReviewNodes = 300_000;

export function markOf(loss) {
  return markThresholds.find(({ least }) => loss >= least) ?? null;
}

// The marks of a line of positions, given White's expected score of each: for each move (the
// step from position i to i + 1) its loss for the side that played it and its mark, or null.
export function judgeMoves(expected, sides) {
  const judged = [];
  for (let index = 1; index < expected.length; index++) {
    const white = sides[index - 1] === 'w';
    const before = white ? expected[index - 1] : 1 - expected[index - 1];
    const after = white ? expected[index] : 1 - expected[index];
    const loss = Math.max(0, before - after);
    judged.push({ loss, mark: markOf(loss) });
  }
  return judged;
}

// The score from White's side of a position where the game has ended: a mate in zero for the
// side mated, a draw's zero.
function finalScore(state, side) {
  if (state.result === '1/2-1/2') return { kind: 'cp', value: 0 };
  return { kind: 'mate', value: 0, mated: side };
}

// Reviews the line of `nodes` (the root first): searches each position with "go <limits>",
// leaves its score on the node (node.evaluation, from White's side) and each move's mark on
// the move's node (node.mark: { mark, symbol, loss }). `progress(done, total)` follows it;
// `cancelled()` ends it early. Resolves with the expected scores, one per position reached.
export async function reviewLine({ session, tree, nodes, limits, progress, cancelled }) {
  const expected = [];
  const sides = [];
  for (const [index, node] of nodes.entries()) {
    if (cancelled()) break;
    const side = node.fen.split(' ')[1];
    const state = positionState(tree, node);
    let score;
    if (state.over) {
      score = finalScore(state, side);
    } else {
      const { lines } = await session.search({ fen: tree.root.fen, moves: tree.uciMoves(node), limits });
      const best = lines.get(1);
      score = best?.score ? whiteScore(best.score, side) : { kind: 'cp', value: 0 };
      delete score.bound;
    }
    node.evaluation = score;
    expected.push(expectedScore(score));
    sides.push(side);
    progress(index + 1, nodes.length);
  }
  const judged = judgeMoves(expected, sides);
  judged.forEach(({ loss, mark }, index) => {
    nodes[index + 1].mark = mark ? { ...mark, loss } : null;
  });
  return expected;
}
