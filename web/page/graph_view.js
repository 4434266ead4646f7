// The review's evaluation graph: White's expected score over the game's positions, drawn as
// an area above or below the even line, the marked moves as dots of their colour. A click on
// the graph goes to the nearest position.
const width = 600;
const height = 120;
const svgNamespace = 'http://www.w3.org/2000/svg';

function svg(name, attributes) {
  const element = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  return element;
}

export class GraphView {
  #element;
  #count = 0;

  constructor(element, { onSelect }) {
    this.#element = element;
    element.addEventListener('click', (event) => {
      if (this.#count === 0) return;
      const box = element.getBoundingClientRect();
      const fraction = (event.clientX - box.left) / Math.max(1, box.width);
      onSelect(Math.round(fraction * Math.max(1, this.#count - 1)));
    });
  }

  // `expected` holds White's expected score of each position; `marks` the mark of each move
  // (index i leads to position i + 1), null where none.
  show(expected, marks, currentIndex) {
    this.#count = expected.length;
    const x = (index) => (index / Math.max(1, expected.length - 1)) * width;
    const y = (share) => (1 - share) * height;
    const picture = svg('svg', { viewBox: `0 0 ${width} ${height}`, preserveAspectRatio: 'none', role: 'img',
      'aria-label': 'White\'s expected score over the game' });
    picture.append(svg('rect', { x: 0, y: 0, width, height, class: 'graph-black' }));
    if (expected.length > 0) {
      const points = expected.map((share, index) => `${x(index).toFixed(1)},${y(share).toFixed(1)}`);
      picture.append(svg('polygon', { points: `0,${height} ${points.join(' ')} ${x(expected.length - 1)},${height}`, class: 'graph-white' }));
      picture.append(svg('polyline', { points: points.join(' '), class: 'graph-line' }));
    }
    picture.append(svg('line', { x1: 0, y1: height / 2, x2: width, y2: height / 2, class: 'graph-even' }));
    marks.forEach((mark, index) => {
      if (!mark || index + 1 >= expected.length) return;
      picture.append(svg('circle', { cx: x(index + 1), cy: y(expected[index + 1]), r: 4, class: `graph-mark ${mark.mark}`,
        'data-move': index + 1 }));
    });
    if (currentIndex >= 0 && currentIndex < expected.length) {
      picture.append(svg('line', { x1: x(currentIndex), y1: 0, x2: x(currentIndex), y2: height, class: 'graph-current' }));
    }
    this.#element.replaceChildren(picture);
  }

  clear() {
    this.#count = 0;
    this.#element.replaceChildren();
  }
}
