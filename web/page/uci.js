// Reading the engine's lines: "info" lines of a search, "option" lines of the "uci" reply, and
// scores turned to White's side and to an expected score.

// The words of an "info" line: "depth 12 seldepth 20 multipv 1 score cp 16 ... pv e2e4 e7e5".
// Null for an "info string" line, which carries a message rather than search figures.
export function parseInfo(line) {
  const words = line.trim().split(/\s+/).slice(1);
  const info = {};
  for (let index = 0; index < words.length; index++) {
    const word = words[index];
    if (word === 'string') return null;
    if (word === 'pv') {
      info.pv = words.slice(index + 1);
      break;
    }
    if (word === 'score') {
      const kind = words[index + 1];
      const value = Number(words[index + 2]);
      index += 2;
      if (kind !== 'cp' && kind !== 'mate') continue;
      info.score = { kind, value };
      if (words[index + 1] === 'lowerbound' || words[index + 1] === 'upperbound') info.score.bound = words[++index];
    } else if (['depth', 'seldepth', 'nodes', 'nps', 'multipv', 'time', 'hashfull'].includes(word)) {
      info[word] = Number(words[++index]);
    }
  }
  return info;
}

// An "option" line of the "uci" reply: { name, type, default, min, max, vars }. The name may
// have spaces ("Skill Level"), and so may a value ("var Split Points"): a value runs up to the
// next keyword.
export function parseOption(line) {
  const match = /^option name (.+?) type (\S+)(?: (.*))?$/.exec(line.trim());
  if (!match) return null;
  const [, name, type, rest = ''] = match;
  const option = { name, type, vars: [] };
  let keyword = null;
  let words = [];
  const finish = () => {
    if (!keyword) return;
    const value = words.join(' ');
    if (keyword === 'var') option.vars.push(value);
    else if (keyword === 'default') option.default = value;
    else option[keyword] = Number(value);
  };
  for (const word of rest.split(/\s+/).filter(Boolean)) {
    if (['default', 'min', 'max', 'var'].includes(word)) {
      finish();
      keyword = word;
      words = [];
    } else {
      words.push(word);
    }
  }
  finish();
  return option;
}

// A score from White's side: the engine gives it from the side to move. A mate in zero means
// that the side to move is mated, which `mated` keeps.
export function whiteScore(score, sideToMove) {
  const sign = sideToMove === 'b' ? -1 : 1;
  let bound = score.bound;
  if (sign < 0 && bound) bound = bound === 'lowerbound' ? 'upperbound' : 'lowerbound';
  if (score.kind === 'mate' && score.value === 0) return { kind: 'mate', value: 0, mated: sideToMove };
  return { kind: score.kind, value: score.value * sign, bound };
}

// A score from White's side as a player reads it: +0.35, -1.20, M3 (White mates in three),
// -M2 (Black mates in two); a bound is shown by ≥ or ≤.
export function scoreText(score) {
  const bound = score.bound === 'lowerbound' ? '≥' : score.bound === 'upperbound' ? '≤' : '';
  if (score.kind === 'mate') {
    if (score.value === 0) return '#';
    return `${bound}${score.value > 0 ? '' : '-'}M${Math.abs(score.value)}`;
  }
  const pawns = score.value / 100;
  return `${bound}${pawns > 0 ? '+' : ''}${pawns.toFixed(2)}`;
}

// The centipawns of an advantage whose side expects 1/(1 + 1/10) ≈ 0.91 of the points: the
// logistic curve of rating differences, stretched so that an advantage of a pawn expects 59% of
// the points, a minor piece 75% and a rook 86%. A steeper curve would turn the few tenths of a
// pawn by which a search's score wavers between one depth and the next into lost points.
export const expectedScoreScale = 625;

// White's expected score, from 0 (Black wins) to 1 (White wins), of a score from White's side.
// A mate is a certain result.
export function expectedScore(score) {
  if (score.kind === 'mate') {
    if (score.value === 0) return score.mated === 'w' ? 0 : 1;
    return score.value > 0 ? 1 : 0;
  }
  return 1 / (1 + 10 ** (-score.value / expectedScoreScale));
}
