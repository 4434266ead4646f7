// Quenmoor, the chess engine, for JavaScript: createEngine() starts an engine in a worker of its
// own (a Node.js worker thread, or a browser's dedicated worker), which is driven with the UCI
// commands that the quenmoor program reads and answers with the same lines.
//
//     import { createEngine } from 'quenmoor';
//     const engine = await createEngine();
//     engine.onLine((line) => { if (line.startsWith('bestmove')) console.log(line); });
//     engine.send('position startpos moves e2e4\ngo depth 12');

const inNode = typeof process === 'object' && typeof process.versions === 'object' &&
    typeof process.versions.node === 'string';

// Lines that come while nobody listens wait for the first listener, up to this many (the
// engine's identification line comes before createEngine's promise is settled).
const waitingLineLimit = 10000;
// How long terminate() lets the engine stop by itself before it ends the worker regardless: a
// "bench" or "perft" that is running finishes before the engine stops.
const endGraceMilliseconds = 1000;

export const isolationMessage =
    'Quenmoor needs SharedArrayBuffer, which a browser gives only to a cross-origin isolated ' +
    'page: serve the page with the headers "Cross-Origin-Opener-Policy: same-origin" and ' +
    '"Cross-Origin-Embedder-Policy: require-corp".';

// A worker with one interface in both places: post(message), and on(handler) for its messages,
// its errors and its end.
async function startWorker(workerUrl) {
  if (inNode) {
    const { Worker } = await import('node:worker_threads');
    const { fileURLToPath } = await import('node:url');
    const worker = new Worker(fileURLToPath(workerUrl));
    return {
      post: (message, transfer) => worker.postMessage(message, transfer),
      on: (onMessage, onError) => {
        worker.on('message', onMessage);
        worker.on('error', onError);
        worker.on('exit', () => onError(new Error('the engine\'s worker has ended')));
      },
      end: () => worker.terminate(),
    };
  }
  const worker = new Worker(workerUrl);
  return {
    post: (message, transfer) => worker.postMessage(message, transfer),
    on: (onMessage, onError) => {
      worker.onmessage = (event) => onMessage(event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        onError(new Error(event.message || 'the engine\'s worker failed to load'));
      };
    },
    end: () => worker.terminate(),
  };
}

// What becomes of an error thrown by a line listener: console.error, standard error in Node.
function reportListenerError(error) {
  try {
    console.error('quenmoor: a line listener threw:', error);
  } catch {
    // A console that fails too has nowhere left to report to.
  }
}

function validFileName(name) {
  return typeof name === 'string' && name.length > 0 && name !== '.' && name !== '..' &&
      !name.includes('/') && !name.includes('\0');
}

function asBytes(contents) {
  if (typeof contents === 'string') return new TextEncoder().encode(contents);
  if (contents instanceof ArrayBuffer) return new Uint8Array(contents.slice(0));
  if (ArrayBuffer.isView(contents)) {
    return new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength).slice();
  }
  throw new TypeError('addFile takes the contents as a string, an ArrayBuffer or a typed array');
}

class Engine {
  #worker;
  #listeners = new Set();
  #waitingLines = [];
  #failed = false;
  #ended = false;
  #endPromise = null;
  #resolveEnd = null;
  #graceTimer = null;
  #files = new Map();
  #nextFileId = 1;

  // Takes the worker's messages from the start; `starting` is settled by its first 'ready'
  // or 'startFailed' (or its failure before either). Only the declared members are public.
  constructor(worker, starting) {
    this.#worker = worker;
    let started = false;
    worker.on((message) => {
      if (!started && message.type === 'ready') {
        started = true;
        starting.resolve();
      } else if (!started && message.type === 'startFailed') {
        worker.end();
        starting.reject(new Error(`Quenmoor could not start: ${message.message}`));
      } else {
        this.#receive(message);
      }
    }, (error) => {
      if (started) {
        this.#lost(error);
      } else {
        worker.end();
        starting.reject(new Error(`Quenmoor could not start: ${error.message}`));
      }
    });
  }

  #receive(message) {
    switch (message.type) {
      case 'line':
        if (message.failed) this.#failed = true;
        this.#deliver(message.line, message.stream);
        return;
      case 'fileAdded':
      case 'fileRefused': {
        const request = this.#files.get(message.id);
        if (!request) return;
        this.#files.delete(message.id);
        if (message.type === 'fileAdded') request.resolve(message.path);
        else request.reject(new Error(`the file could not be written: ${message.message}`));
        return;
      }
      case 'ended':
        this.#finish();
        return;
    }
  }

  // The worker stopped by itself: a crash of the engine, which the listeners hear of on the
  // error stream, as the program's failures are told.
  #lost(error) {
    if (this.#ended) return;
    this.#failed = true;
    this.#deliver(`quenmoor: the engine stopped: ${error.message}`, 'error');
    this.#finish();
  }

  #deliver(line, stream) {
    if (this.#listeners.size === 0) {
      if (this.#waitingLines.length < waitingLineLimit) this.#waitingLines.push([line, stream]);
      return;
    }
    for (const listener of [...this.#listeners]) {
      try {
        listener(line, stream);
      } catch (error) {
        // A listener's error must neither keep the line from the other listeners nor end the
        // program that hosts the engine: it is reported on the console's error stream.
        reportListenerError(error);
      }
    }
  }

  #finish() {
    if (this.#ended) return;
    this.#ended = true;
    clearTimeout(this.#graceTimer);
    for (const request of this.#files.values()) request.reject(new Error('the engine has ended'));
    this.#files.clear();
    this.#worker.end();
    if (this.#resolveEnd) this.#resolveEnd();
  }

  // Hands the engine command lines: several lines are several commands. Returns at once; the
  // answers come to the listeners. Ignored once the engine has ended.
  send(text) {
    if (this.#ended || this.#endPromise) return;
    this.#worker.post({ type: 'send', text: String(text) });
  }

  // Calls listener(line, stream) for each line the engine writes, stream 'output' (the replies,
  // "info" and "bestmove") or 'error' ("bench" and "perft" reports, failures), in order. The
  // first listener also gets the lines that came before it. Returns a function that removes it.
  // An error thrown by a listener is reported with console.error; the line still goes to the
  // other listeners, and the engine goes on.
  onLine(listener) {
    if (typeof listener !== 'function') throw new TypeError('onLine takes a function');
    this.#listeners.add(listener);
    if (this.#listeners.size === 1 && this.#waitingLines.length > 0) {
      const lines = this.#waitingLines.splice(0);
      for (const [line, stream] of lines) this.#deliver(line, stream);
    }
    return () => { this.#listeners.delete(listener); };
  }

  // Whether the engine has stopped after a failure (no thread or no memory for it); the
  // reason came as a line on the error stream.
  get failed() {
    return this.#failed;
  }

  // Writes a file into the engine's files in memory, and resolves with the path by which the
  // engine finds it, e.g. for "setoption name Book File value <path>".
  addFile(name, contents) {
    if (!validFileName(name)) {
      return Promise.reject(new TypeError('addFile takes a plain file name, without "/"'));
    }
    let bytes;
    try {
      bytes = asBytes(contents);
    } catch (error) {
      return Promise.reject(error);
    }
    if (this.#ended || this.#endPromise) return Promise.reject(new Error('the engine has ended'));
    const id = this.#nextFileId++;
    return new Promise((resolve, reject) => {
      this.#files.set(id, { resolve, reject });
      this.#worker.post({ type: 'addFile', id, name, bytes }, [bytes.buffer]);
    });
  }

  // Stops any search and ends the engine and its worker; resolves once they are gone. The
  // listeners may still get the stopped search's "bestmove" meanwhile.
  terminate() {
    if (this.#endPromise) return this.#endPromise;
    this.#endPromise = new Promise((resolve) => { this.#resolveEnd = resolve; });
    if (this.#ended) {
      this.#resolveEnd();
    } else {
      this.#worker.post({ type: 'end' });
      this.#graceTimer = setTimeout(() => this.#finish(), endGraceMilliseconds);
    }
    return this.#endPromise;
  }
}

// Starts an engine and resolves with it once it runs. options.onLine, when given, is its first
// listener; options.workerUrl, where engine_worker.js is, when a bundler has moved the files.
export async function createEngine(options = {}) {
  if (!inNode && (typeof SharedArrayBuffer === 'undefined' || globalThis.crossOriginIsolated === false)) {
    throw new Error(isolationMessage);
  }
  const worker = await startWorker(options.workerUrl ?? new URL('./engine_worker.js', import.meta.url));
  let starting;
  const started = new Promise((resolve, reject) => { starting = { resolve, reject }; });
  const engine = new Engine(worker, starting);
  if (options.onLine) engine.onLine(options.onLine);
  await started;
  return engine;
}
