// Declarations of quenmoor.mjs: the Quenmoor chess engine, driven with UCI commands.

/** The engine's two streams: 'output' carries the replies and a search's "info" and "bestmove"
 *  lines, 'error' the reports of "bench" and "perft" and the messages of failures. */
export type Stream = 'output' | 'error';

export type LineListener = (line: string, stream: Stream) => void;

export interface EngineOptions {
  /** The first listener, which gets every line from the identification line on. */
  onLine?: LineListener;
  /** Where engine_worker.js is, when a bundler has moved the package's files; the other files
   *  of the package must stay beside it. */
  workerUrl?: string | URL;
}

export interface Engine {
  /** Hands the engine command lines: several lines are several commands, each read as the
   *  program reads a line of its standard input. Returns at once; "stop" ends a running
   *  search at once. Ignored once the engine is ending. */
  send(text: string): void;
  /** Calls the listener with each line the engine writes, in order; the first listener also
   *  gets the lines that came before it. Returns a function that removes the listener. An
   *  error that a listener throws is caught and reported with console.error (standard error in
   *  Node): the other listeners still get the line, and the engine and its host go on. */
  onLine(listener: LineListener): () => void;
  /** Whether the engine has stopped after a failure; the reason came on the 'error' stream. */
  readonly failed: boolean;
  /** Writes a file into the engine's files in memory and resolves with the path by which the
   *  engine finds it, e.g. for "setoption name Book File value <path>". The name is a plain
   *  file name, without "/". */
  addFile(name: string, contents: string | ArrayBuffer | ArrayBufferView): Promise<string>;
  /** Stops any search and ends the engine and its worker; resolves once they are gone. */
  terminate(): Promise<void>;
}

/** The message with which createEngine rejects in a page that is not cross-origin isolated. */
export declare const isolationMessage: string;

/** Starts an engine in a worker of its own and resolves with it once it runs. In a browser the
 *  page must be cross-origin isolated (see isolationMessage). */
export declare function createEngine(options?: EngineOptions): Promise<Engine>;
