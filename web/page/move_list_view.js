// The move list: the game's tree as a player reads it, move numbers, the main line, and each
// variation in parentheses after the move it replaces; the current move is highlighted, and a
// move clicked becomes the current one. Review marks (?!, ?, ??) follow their moves.
export class MoveListView {
  #element;
  #onSelect;
  #nodes = new Map();

  constructor(element, { onSelect }) {
    this.#element = element;
    this.#onSelect = onSelect;
    element.addEventListener('click', (event) => {
      const move = event.target.closest('[data-node]');
      if (move) this.#onSelect(this.#nodes.get(Number(move.dataset.node)));
    });
  }

  show(tree) {
    this.#nodes.clear();
    const fragment = document.createDocumentFragment();
    if (tree.root.comment) fragment.append(comment(tree.root.comment));
    this.#line(tree.root, fragment, tree.current, true);
    if (tree.root.children.length === 0) {
      const empty = document.createElement('span');
      empty.className = 'empty';
      empty.textContent = 'No moves yet: play one on the board, or load a PGN.';
      fragment.append(empty);
    }
    this.#element.replaceChildren(fragment);
    this.#element.querySelector('.current')?.scrollIntoView({ block: 'nearest' });
  }

  #line(parent, container, current, numberFirst) {
    let needNumber = numberFirst;
    for (let node = parent; node.children.length > 0; node = node.children[0]) {
      const [main, ...variations] = node.children;
      container.append(this.#move(node, main, current, needNumber));
      needNumber = Boolean(main.comment);
      if (variations.length > 0) {
        for (const variation of variations) {
          const box = document.createElement('span');
          box.className = 'variation';
          box.append(this.#move(node, variation, current, true));
          this.#line(variation, box, current, Boolean(variation.comment));
          container.append(box);
        }
        needNumber = true;
      }
    }
  }

  #move(parent, node, current, needNumber) {
    this.#nodes.set(node.id, node);
    const [, side, , , , number] = parent.fen.split(' ');
    const group = document.createDocumentFragment();
    if (side === 'w' || needNumber) {
      const label = document.createElement('span');
      label.className = 'number';
      label.textContent = side === 'w' ? `${number}.` : `${number}...`;
      group.append(label);
    }
    const move = document.createElement('span');
    move.className = 'move';
    move.dataset.node = String(node.id);
    move.setAttribute('role', 'button');
    move.textContent = node.move.san;
    if (node.mark) {
      move.classList.add(node.mark.mark);
      move.textContent += node.mark.symbol;
      move.title = `${node.mark.mark}: ${(node.mark.loss * 100).toFixed(0)}% of the expected score lost`;
    }
    if (node === current) move.classList.add('current');
    group.append(move);
    if (node.comment) group.append(comment(node.comment));
    return group;
  }
}

function comment(text) {
  const element = document.createElement('span');
  element.className = 'comment';
  element.textContent = text;
  return element;
}
