// The page's one engine and the order of what is asked of it. A search runs from its "go"
// until its "bestmove"; nothing else is sent meanwhile but "stop", and every "info" line until
// that "bestmove" belongs to that search, so a stopped search's late lines never reach the next
// one. Each request waits for the one before it to be done with the engine.
import { parseInfo, parseOption } from './uci.js';

// Where the server puts the engine's module, beside the page.
export const moduleUrl = new URL('./quenmoor/quenmoor.mjs', document.baseURI).href;

// The module, or an error whose message tells a player what is wrong: the server has no
// module (it was started before "make wasm", or with a --module folder without one), or the
// page is not cross-origin isolated (the module's own message).
async function loadModule() {
  try {
    return await import(moduleUrl);
  } catch (error) {
    let status = 0;
    try {
      status = (await fetch(moduleUrl, { method: 'HEAD', cache: 'no-store' })).status;
    } catch {
      // The server is gone too; the import's error says as much as can be said.
    }
    if (status === 404) {
      throw new Error('The engine is missing: the server has no engine module at /quenmoor/quenmoor.mjs. ' +
          'Build it with "make wasm" and restart the server, or start the server with ' +
          '--module naming the folder of quenmoor.mjs.');
    }
    throw new Error(`The engine's module could not be loaded: ${error.message}`);
  }
}

export class EngineSession {
  #engine = null;
  #search = null;
  #question = null;
  #queue = Promise.resolve();
  options = new Map();
  name = '';
  // How many searches have started: a refused move must not start one.
  searchesStarted = 0;

  // Starts the engine and reads its options from the "uci" reply. `onProblem` hears of lines
  // on the error stream, which the page never asks for, so each is a failure.
  async start({ onProblem }) {
    const { createEngine } = await loadModule();
    this.#engine = await createEngine({
      onLine: (line, stream) => {
        if (stream === 'error') onProblem(line);
        this.#receive(line);
      },
    });
    const reply = await this.#ask('uci', (line) => line === 'uciok');
    for (const line of reply) {
      if (line.startsWith('id name ')) this.name = line.slice('id name '.length);
      const option = parseOption(line);
      if (option) this.options.set(option.name, option);
    }
  }

  get ready() {
    return this.#engine !== null;
  }

  get searching() {
    return this.#search !== null;
  }

  #receive(line) {
    if (this.#question) {
      this.#question.lines.push(line);
      if (this.#question.answered(line)) {
        const { resolve, lines } = this.#question;
        this.#question = null;
        resolve(lines);
      }
    }
    const search = this.#search;
    if (!search) return;
    if (line.startsWith('info ')) {
      const info = parseInfo(line);
      if (info && !search.stopping) search.onInfo?.(info);
      if (info) search.last.set(info.multipv ?? 1, info);
    } else if (line.startsWith('bestmove ')) {
      this.#search = null;
      const [, move] = line.trim().split(/\s+/);
      search.resolve({ bestMove: move === '(none)' ? null : move, lines: search.last, stopped: search.stopping });
    }
  }

  // Sends commands and resolves with the lines up to the one that answers them.
  #ask(commands, answered) {
    return new Promise((resolve) => {
      this.#question = { answered, lines: [], resolve };
      this.#engine.send(commands);
    });
  }

  // Runs `task` once every earlier request is done with the engine.
  #serially(task) {
    const result = this.#queue.then(task);
    this.#queue = result.catch(() => {});
    return result;
  }

  // Stops the running search, if any, and resolves once its "bestmove" has come.
  #stopNow() {
    const search = this.#search;
    if (!search) return Promise.resolve();
    search.stopping = true;
    this.#engine.send('stop');
    return search.done;
  }

  // Stops the running search; its result still goes to whoever started it.
  stop() {
    return this.#serially(() => this.#stopNow());
  }

  // Sets options ("name" to value), a search being stopped first; resolves once the engine has
  // taken them.
  setOptions(values) {
    return this.#serially(async () => {
      await this.#stopNow();
      const lines = [...values].map(([name, value]) => `setoption name ${name} value ${value}`);
      if (lines.length === 0) return;
      await this.#ask([...lines, 'isready'].join('\n'), (line) => line === 'readyok');
    });
  }

  // Whether the engine takes a FEN: null, or the reason it gives for refusing it.
  checkPosition(fen) {
    return this.#serially(async () => {
      await this.#stopNow();
      const lines = await this.#ask(`position fen ${fen}\nisready`, (line) => line === 'readyok');
      const refusal = lines.find((line) => line.startsWith('info string '));
      return refusal ? refusal.slice('info string '.length) : null;
    });
  }

  // Searches the position reached by `moves` from `fen` with "go <limits>" (such as "infinite",
  // "nodes 100000"), a running search being stopped first. Resolves with the best move (null
  // when there is none), the last line of each number and whether it was stopped. `onInfo`
  // gets each "info" line's figures until the search is stopped.
  search({ fen, moves = [], limits, onInfo }) {
    return this.#serially(async () => {
      await this.#stopNow();
      let resolve;
      const done = new Promise((settle) => { resolve = settle; });
      this.#search = { onInfo, resolve, done, stopping: false, last: new Map() };
      this.searchesStarted++;
      const position = `position fen ${fen}${moves.length > 0 ? ` moves ${moves.join(' ')}` : ''}`;
      this.#engine.send(`${position}\ngo ${limits}`);
      return { result: done };
    }).then(({ result }) => result);
  }
}
