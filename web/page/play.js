// Playing against the engine from the current position: the player takes one side, the engine
// the other at the chosen Skill Level, with a fixed time per move or a clock with an increment.
// The game's moves go into the tree as any moves do (a new line where the position had
// others), so the game can be stepped through, reviewed and saved as PGN afterwards.
import { positionState } from './game_tree.js';

const tickMilliseconds = 100;

export class PlayController {
  #session;
  #getTree;
  #refresh;
  #onEnd;
  #clockElements;
  skillDefault = 20;
  #timer = null;
  #turnStarted = 0;
  active = false;
  humanColor = 'w';
  clocks = { w: 0, b: 0 };
  settings = null;

  // `refresh()` redraws the page after a move; `onEnd(text)` tells how the game ended; the
  // engine's Skill Level goes back to `skillDefault` after the game.
  constructor({ session, getTree, refresh, onEnd, clockElements, skillDefault }) {
    this.skillDefault = skillDefault;
    this.#session = session;
    this.#getTree = getTree;
    this.#refresh = refresh;
    this.#onEnd = onEnd;
    this.#clockElements = clockElements;
  }

  get #tree() {
    return this.#getTree();
  }

  get #turn() {
    return this.#tree.current.fen.split(' ')[1];
  }

  // `settings`: { playSide, skill, timeMode, moveSeconds, clockMinutes, clockIncrement }.
  async start(settings) {
    this.settings = settings;
    this.humanColor = settings.playSide === 'white' ? 'w' : 'b';
    const start = settings.clockMinutes * 60_000;
    this.clocks = { w: start, b: start };
    this.active = true;
    const tree = this.#tree;
    tree.headers.White = this.humanColor === 'w' ? 'Player' : `Quenmoor (Skill Level ${settings.skill})`;
    tree.headers.Black = this.humanColor === 'b' ? 'Player' : `Quenmoor (Skill Level ${settings.skill})`;
    await this.#session.setOptions([['Skill Level', settings.skill], ['MultiPV', 1]]);
    this.#startTurn();
    if (this.#ended()) return;
    if (this.#turn !== this.humanColor) await this.#engineMove();
  }

  // The player's move has just been played into the tree.
  async humanMoved() {
    if (!this.active) return;
    this.#endTurn(this.humanColor);
    if (this.#ended()) return;
    this.#startTurn();
    await this.#engineMove();
  }

  async stop(text) {
    if (!this.active) return;
    this.active = false;
    clearInterval(this.#timer);
    this.#timer = null;
    await this.#session.stop();
    await this.#session.setOptions([['Skill Level', this.skillDefault]]);
    this.#onEnd(text);
  }

  #ended() {
    const state = positionState(this.#tree);
    if (!state.over) return false;
    this.#tree.headers.Result = state.result;
    this.stop(state.text);
    return true;
  }

  #limits() {
    if (this.settings.timeMode === 'move') return `movetime ${this.settings.moveSeconds * 1000}`;
    const increment = this.settings.clockIncrement * 1000;
    return `wtime ${Math.max(1, Math.round(this.clocks.w))} btime ${Math.max(1, Math.round(this.clocks.b))} ` +
        `winc ${increment} binc ${increment}`;
  }

  async #engineMove() {
    const tree = this.#tree;
    const engineColor = this.#turn;
    const { bestMove } = await this.#session.search({ fen: tree.root.fen, moves: tree.uciMoves(), limits: this.#limits() });
    if (!this.active) return;
    if (!bestMove) {
      this.#ended();
      return;
    }
    this.#endTurn(engineColor);
    tree.play({ from: bestMove.slice(0, 2), to: bestMove.slice(2, 4), promotion: bestMove[4] });
    this.#refresh();
    if (this.#ended()) return;
    this.#startTurn();
  }

  #startTurn() {
    this.#turnStarted = performance.now();
    this.#showClocks();
    if (this.settings.timeMode !== 'clock' || this.#timer) return;
    this.#timer = setInterval(() => {
      const side = this.#turn;
      const left = this.clocks[side] - (performance.now() - this.#turnStarted);
      this.#showClocks(side, left);
      if (left <= 0 && side === this.humanColor) {
        this.#tree.headers.Result = side === 'w' ? '0-1' : '1-0';
        this.stop(`${side === 'w' ? 'White' : 'Black'} lost on time`);
      }
    }, tickMilliseconds);
  }

  #endTurn(side) {
    if (this.settings.timeMode !== 'clock') return;
    this.clocks[side] += this.settings.clockIncrement * 1000 - (performance.now() - this.#turnStarted);
  }

  #showClocks(running, left) {
    for (const side of ['w', 'b']) {
      const element = this.#clockElements[side];
      if (this.settings.timeMode !== 'clock') {
        element.textContent = '';
        continue;
      }
      const time = Math.max(0, side === running ? left : this.clocks[side]);
      const seconds = Math.ceil(time / 1000);
      element.textContent = `${side === 'w' ? 'White' : 'Black'} ${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
      element.classList.toggle('running', side === (running ?? this.#turn));
    }
  }
}
