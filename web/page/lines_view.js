// The engine's best lines in standard notation, each with its score from White's side and
// depth; a move clicked plays the line up to it.
import { sanLine } from './game_tree.js';
import { scoreText, whiteScore } from './uci.js';

// Moves shown of each line: enough to read a plan, few enough to fit a phone's width twice.
const shownMoves = 14;

export class LinesView {
  #body;
  #onPlay;

  constructor(table, { onPlay }) {
    this.#body = table.tBodies[0];
    this.#onPlay = onPlay;
    // The lines are drawn afresh many times a second, so a mouse button may go down on one
    // drawing of a move and up on the next, which makes no click: a pointer plays the move as
    // its button goes down. A click without a pointer (a script's, an assistive tool's) plays it
    // too; one that follows a pointer's press (detail 1 or more) was played already.
    const play = (event) => {
      const move = event.target.closest('[data-moves]');
      if (move) this.#onPlay(move.dataset.moves.split(' '));
    };
    this.#body.addEventListener('pointerdown', (event) => {
      if (event.button === 0) play(event);
    });
    this.#body.addEventListener('click', (event) => {
      if (event.detail === 0) play(event);
    });
  }

  clear() {
    this.#body.replaceChildren();
  }

  // `lines` maps each line's number to its last "info" figures, for the position `fen`.
  show(fen, lines) {
    const side = fen.split(' ')[1];
    const rows = [];
    for (const number of [...lines.keys()].sort((a, b) => a - b)) {
      const info = lines.get(number);
      if (!info.pv || !info.score) continue;
      const row = document.createElement('tr');
      const score = document.createElement('td');
      score.className = 'score';
      score.textContent = scoreText(whiteScore(info.score, side));
      const depth = document.createElement('td');
      depth.className = 'depth';
      depth.textContent = String(info.depth);
      const cell = document.createElement('td');
      cell.className = 'line';
      const moves = document.createElement('span');
      moves.className = 'line-moves';
      cell.append(moves);
      sanLine(fen, info.pv, shownMoves).forEach((move, index, all) => {
        if (move.white || index === 0) {
          const label = document.createElement('span');
          label.className = 'number';
          label.textContent = move.white ? `${move.number}.` : `${move.number}...`;
          moves.append(label);
        }
        const button = document.createElement('span');
        button.className = 'move';
        button.setAttribute('role', 'button');
        button.dataset.moves = info.pv.slice(0, index + 1).join(' ');
        button.textContent = move.san;
        moves.append(button, index < all.length - 1 ? ' ' : '');
      });
      row.append(score, depth, cell);
      rows.push(row);
    }
    this.#body.replaceChildren(...rows);
  }
}
