// The evaluation bar: White's share of the bar is White's expected score, so a pawn moves it a
// little and a rook almost all the way; the text is the score itself.
import { expectedScore, scoreText } from './uci.js';

export class EvaluationBar {
  #fill;
  #label;
  #element;

  constructor(element) {
    this.#element = element;
    this.#fill = element.querySelector('.white-share');
    this.#label = element.querySelector('.bar-label');
  }

  // A score from White's side, or null for none (no analysis).
  show(score) {
    const share = score ? expectedScore(score) : 0.5;
    this.#fill.style.height = `${(share * 100).toFixed(1)}%`;
    this.#label.textContent = score ? scoreText(score) : '';
    this.#element.dataset.share = share.toFixed(3);
    this.#element.setAttribute('aria-valuenow', (share * 100).toFixed(0));
  }
}
