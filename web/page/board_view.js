// The board: chessground draws it, moves its pieces by drag and drop or by two clicks, shows
// the legal targets of the piece taken and the arrows of the analysis. It lets only the legal
// moves of the position through (a piece dropped elsewhere goes back, and nothing else
// happens), and asks which piece a pawn that reaches the last rank becomes.
import { Chessground } from 'chessground';

const promotionPieces = [['q', 'queen'], ['r', 'rook'], ['b', 'bishop'], ['n', 'knight']];

export class BoardView {
  #ground;
  #element;
  #onMove;
  #promotionPrompt = null;
  orientation = 'white';

  // `onMove({ from, to, promotion })` is called for each legal move made on the board.
  constructor(element, { onMove }) {
    this.#element = element;
    this.#onMove = onMove;
    this.#ground = Chessground(element, {
      coordinates: true,
      movable: { free: false, showDests: true, events: { after: (from, to) => this.#moved(from, to) } },
      premovable: { enabled: false },
      draggable: { enabled: true, showGhost: true },
      drawable: { enabled: true, visible: true },
      animation: { enabled: true, duration: 150 },
      highlight: { lastMove: true, check: true },
    });
  }

  // Shows a position: its FEN, the side to move, the last move, the check, and which of the
  // sides the player may move (`movable`: 'white', 'black', 'both' or null) with its targets.
  show({ fen, turn, lastMove, check, destinations, movable = 'both' }) {
    this.#closePrompt();
    const color = turn === 'w' ? 'white' : 'black';
    this.#ground.set({
      fen,
      turnColor: color,
      lastMove: lastMove ? [lastMove.from, lastMove.to] : undefined,
      check: check ? color : false,
      movable: {
        color: movable === 'both' ? color : movable === color ? color : undefined,
        dests: destinations,
      },
    });
    this.fen = fen;
  }

  // The arrows of the analysis: the best move's first, in green, the other lines' paler.
  showArrows(moves) {
    this.#ground.setAutoShapes(moves.map((move, index) => ({
      orig: move.slice(0, 2),
      dest: move.slice(2, 4),
      brush: index === 0 ? 'green' : 'paleGreen',
      modifiers: index === 0 ? undefined : { lineWidth: 6 },
    })));
  }

  flip() {
    this.#ground.toggleOrientation();
    this.orientation = this.#ground.state.orientation;
  }

  setOrientation(color) {
    this.#ground.set({ orientation: color });
    this.orientation = color;
  }

  // Chessground let the move through, so it is legal; a pawn's move to the last rank waits for
  // the player's choice of piece, and a cancelled choice puts the board back.
  #moved(from, to) {
    const piece = this.#ground.state.pieces.get(to);
    const lastRank = to[1] === '8' || to[1] === '1';
    if (piece?.role === 'pawn' && lastRank) {
      this.#askPromotion(piece.color, (promotion) => {
        if (promotion) this.#onMove({ from, to, promotion });
        else this.#ground.set({ fen: this.fen });
      });
      return;
    }
    this.#onMove({ from, to });
  }

  #askPromotion(color, choose) {
    this.#closePrompt();
    const prompt = document.createElement('div');
    prompt.className = 'promotion-prompt';
    prompt.setAttribute('role', 'dialog');
    prompt.setAttribute('aria-label', 'Promote to');
    for (const [letter, role] of promotionPieces) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = `promotion-choice cg-wrap`;
      button.dataset.promotion = letter;
      button.title = role;
      const picture = document.createElement('piece');
      picture.className = `${role} ${color}`;
      button.append(picture);
      button.addEventListener('click', () => {
        this.#closePrompt();
        choose(letter);
      });
      prompt.append(button);
    }
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.className = 'promotion-cancel';
    cancel.textContent = 'Cancel';
    cancel.addEventListener('click', () => {
      this.#closePrompt();
      choose(null);
    });
    prompt.append(cancel);
    this.#element.parentElement.append(prompt);
    this.#promotionPrompt = prompt;
    prompt.querySelector('button').focus();
  }

  #closePrompt() {
    this.#promotionPrompt?.remove();
    this.#promotionPrompt = null;
  }
}
