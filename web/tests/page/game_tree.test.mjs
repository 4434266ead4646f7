// The game tree against chess.js's own reading and published facts: FEN move numbers after
// moves from either side, variations kept and written back as PGN, PGN read with tags and
// comments, malformed PGN and FEN refused with a reason, and game ends told apart.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Chess } from 'chess.js';

import { GameTree, positionState, sanLine } from '../../page/game_tree.js';

const sicilian = 'r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 2 6';

test('the FEN after moves carries the true move number, from either side to move', () => {
  const cases = [
    [sicilian, ['Be3', 'e5', 'Qd2', 'Bd7'], 'r2qkb1r/pp1b1ppp/2np1n2/4p3/3NP3/2N1B3/PPPQ1PPP/R3KB1R w KQkq - 2 8'],
    [sicilian, ['Be3'], 'r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N1B3/PPP2PPP/R2QKB1R b KQkq - 3 6'],
    ['4k3/8/8/8/8/8/8/4K2R b K - 7 40', ['Kd7', 'O-O'], '8/3k4/8/8/8/8/8/5RK1 b - - 9 41'],
  ];
  for (const [fen, moves, expected] of cases) {
    const { tree } = GameTree.fromFen(fen);
    for (const move of moves) assert.ok(tree.play(move), move);
    assert.equal(tree.current.fen, expected);
  }
  const { tree } = GameTree.fromFen(new Chess().fen());
  for (const move of ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'Ba4', 'Nf6', 'O-O']) tree.play(move);
  assert.equal(tree.current.fen.split(' ').at(-1), '5');
});

test('a different move from an earlier position starts a variation, and the PGN keeps it', () => {
  const tree = new GameTree();
  for (const move of ['e4', 'e5', 'Nf3']) tree.play(move);
  tree.back();
  tree.back();
  assert.ok(tree.play('c5'));
  assert.ok(tree.play('Nf3'));
  const afterE4 = tree.root.children[0];
  assert.deepEqual(afterE4.children.map((node) => node.move.san), ['e5', 'c5']);
  // Playing a move the tree has goes to it, no copy made.
  tree.goTo(afterE4);
  tree.play('e5');
  assert.equal(afterE4.children.length, 2);
  assert.equal(tree.play({ from: 'a1', to: 'a5' }), null, 'an illegal move');
  tree.goTo(afterE4.children[1].children[0]);
  assert.deepEqual(tree.uciMoves(), ['e2e4', 'c7c5', 'g1f3']);
  afterE4.children[0].evaluation = { kind: 'cp', value: 25 };
  afterE4.children[1].evaluation = { kind: 'mate', value: -3 };
  afterE4.children[1].comment = 'the Sicilian';
  const pgn = tree.toPgn();
  const movetext = pgn.split('\n\n')[1].replace(/\n/g, ' ');
  assert.match(movetext, /^1\. e4 e5 \{ \[%eval 0\.25\] \} \( 1\.\.\. c5 \{ \[%eval #-3\] the Sicilian \} 2\. Nf3 \) 2\. Nf3 \*/);
  // chess.js reads the exported main line back.
  const { tree: again } = GameTree.fromPgn(pgn);
  assert.deepEqual(again.mainLine().slice(1).map((node) => node.move.san), ['e4', 'e5', 'Nf3']);
  assert.ok(tree.takeBack());
  assert.deepEqual(tree.uciMoves(), ['e2e4', 'c7c5']);
});

test('PGN with tags, a set-up position and comments; malformed PGN and FEN get reasons', () => {
  const { tree } = GameTree.fromPgn(`[Event "Club"]\n[White "A"]\n[Black "B"]\n[SetUp "1"]\n[FEN "${sicilian}"]\n\n` +
    '6. Be3 {the English Attack} e5 7. Nb3 *\n');
  assert.equal(tree.headers.White, 'A');
  assert.equal(tree.root.fen, sicilian);
  assert.deepEqual(tree.mainLine().slice(1).map((node) => [node.move.san, node.comment]),
    [['Be3', 'the English Attack'], ['e5', ''], ['Nb3', '']]);
  assert.match(tree.toPgn(), /\[FEN "r1bqkb1r\/pp2pppp\/2np1n2\/8\/3NP3\/2N5\/PPP2PPP\/R1BQKB1R w KQkq - 2 6"\]/);
  for (const bad of ['1. e4 e5 2. Ke3', '1. e4 {unclosed', '[Event "x"\n1. e4']) {
    assert.ok(GameTree.fromPgn(bad).error, bad);
  }
  for (const bad of ['', 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1', '8/8/8/8/8/8/8/8 w - - 0 1']) {
    assert.ok(GameTree.fromFen(bad).error, bad);
  }
});

test('checkmate, stalemate and the draws are told apart', () => {
  const cases = [
    ['rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3', true, '0-1', /^Checkmate: Black wins/],
    ['7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', true, '1/2-1/2', /^Stalemate/],
    ['8/8/4k3/8/8/3K4/8/8 w - - 0 1', true, '1/2-1/2', /neither side can mate/],
    ['4k3/8/8/8/8/8/8/R3K3 b Q - 100 80', true, '1/2-1/2', /fifty-move/],
    ['4k3/8/8/8/8/8/8/4QK2 b - - 0 1', false, '*', /^Black to move, in check/],
  ];
  for (const [fen, over, result, text] of cases) {
    const state = positionState(GameTree.fromFen(fen).tree);
    assert.equal(state.over, over, fen);
    assert.equal(state.result, result, fen);
    assert.match(state.text, text, fen);
  }
  const tree = new GameTree();
  for (const move of ['Nf3', 'Nf6', 'Ng1', 'Ng8', 'Nf3', 'Nf6', 'Ng1', 'Ng8']) tree.play(move);
  assert.match(positionState(tree).text, /threefold/);
});

test('an engine line becomes SAN up to its first move that is not legal', () => {
  assert.deepEqual(sanLine(sicilian, ['c1e3', 'e7e5', 'd4b3', 'e1e8']).map((move) => move.san), ['Be3', 'e5', 'Nb3']);
  const [first, second] = sanLine(sicilian, ['c1e3', 'e7e5']);
  assert.deepEqual([first.number, first.white, second.number, second.white], [6, true, 6, false]);
  assert.deepEqual(sanLine('4k3/1P6/8/8/8/8/8/4K3 w - - 0 1', ['b7b8n']).map((move) => move.san), ['b8=N']);
});
