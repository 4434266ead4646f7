// Scores to expected scores and moves to marks, against values worked by hand, and the uci
// readers against the engine's own lines.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { judgeMoves, markOf } from '../../page/review.js';
import { expectedScore, parseInfo, parseOption, scoreText, whiteScore } from '../../page/uci.js';

test('a score becomes White\'s expected score, mates certain', () => {
  const cases = [
    [{ kind: 'cp', value: 0 }, 0.5], [{ kind: 'cp', value: 625 }, 10 / 11], [{ kind: 'cp', value: -625 }, 1 / 11],
    [{ kind: 'mate', value: 3 }, 1], [{ kind: 'mate', value: -1 }, 0],
    [whiteScore({ kind: 'mate', value: 0 }, 'w'), 0], [whiteScore({ kind: 'mate', value: 0 }, 'b'), 1],
  ];
  for (const [score, expected] of cases) assert.ok(Math.abs(expectedScore(score) - expected) < 1e-9, JSON.stringify(score));
});

test('a move is marked by the expected score its player lost', () => {
  assert.deepEqual([0.05, 0.1, 0.25, 0.3, 0.9].map((loss) => markOf(loss)?.mark ?? null),
    [null, 'inaccuracy', 'mistake', 'blunder', 'blunder']);
  // White's expected scores of four positions: White's first move loses 0.4, Black's answer
  // gives back 0.35 of it (a loss for Black), White's second gains.
  const judged = judgeMoves([0.5, 0.1, 0.45, 0.6], ['w', 'b', 'w']);
  assert.deepEqual(judged.map((move) => move.mark?.mark ?? null), ['blunder', 'blunder', null]);
  assert.ok(Math.abs(judged[0].loss - 0.4) < 1e-9 && Math.abs(judged[1].loss - 0.35) < 1e-9);
  assert.equal(judged[2].loss, 0);
});

test('the engine\'s lines are read as it writes them', () => {
  assert.deepEqual(parseInfo('info depth 12 seldepth 18 multipv 2 score cp -35 upperbound nodes 1000 nps 50 time 20 pv e7e5 g1f3'),
    { depth: 12, seldepth: 18, multipv: 2, score: { kind: 'cp', value: -35, bound: 'upperbound' }, nodes: 1000, nps: 50, time: 20, pv: ['e7e5', 'g1f3'] });
  assert.equal(parseInfo('info string the side not to move is in check'), null);
  assert.deepEqual(parseOption('option name Parallel Search type combo default Split Points var Split Points var Shared Table'),
    { name: 'Parallel Search', type: 'combo', vars: ['Split Points', 'Shared Table'], default: 'Split Points' });
  assert.deepEqual(parseOption('option name Skill Level type spin default 20 min 0 max 20'),
    { name: 'Skill Level', type: 'spin', vars: [], default: '20', min: 0, max: 20 });
  assert.equal(parseOption('id name Quenmoor'), null);
  const cases = [
    [{ kind: 'cp', value: 35 }, 'b', '-0.35'], [{ kind: 'mate', value: 3 }, 'w', 'M3'], [{ kind: 'mate', value: 2 }, 'b', '-M2'],
    [{ kind: 'cp', value: 10, bound: 'lowerbound' }, 'b', '≤-0.10'], [{ kind: 'cp', value: 0 }, 'w', '0.00'],
  ];
  for (const [score, side, text] of cases) assert.equal(scoreText(whiteScore(score, side)), text);
});
