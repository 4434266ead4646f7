// Uses every member that quenmoor.d.mts declares, with the types a caller relies on, so that
// `tsc --strict --noEmit` fails when a declaration goes missing or changes its shape. It is
// compiled, never run (web/tests/declarations/tsconfig.json).
import { createEngine, isolationMessage } from '../../npm/quenmoor.mjs';
import type { Engine, EngineOptions, LineListener, Stream } from '../../npm/quenmoor.mjs';

const streams: Stream[] = ['output', 'error'];
// @ts-expect-error: the streams are these two names alone.
const notAStream: Stream = 'input';

const listener: LineListener = (line: string, stream: Stream): void => {
  if (stream === 'error' && line.length > 0) console.log(line);
};
const options: EngineOptions = { onLine: listener, workerUrl: new URL('./engine_worker.js', import.meta.url) };
const byString: EngineOptions = { workerUrl: 'engine_worker.js' };
const none: EngineOptions = {};

export async function useEveryMember(): Promise<void> {
  const text: string = isolationMessage;
  const engine: Engine = await createEngine(options);
  const fromNothing: Promise<Engine> = createEngine();
  const removeListener: () => void = engine.onLine(listener);
  engine.send('uci');
  // @ts-expect-error: send takes text.
  engine.send();
  const failed: boolean = engine.failed;
  // @ts-expect-error: failed is read-only.
  engine.failed = true;
  const paths: Promise<string>[] = [
    engine.addFile('book.bin', new Uint8Array(16)),
    engine.addFile('notes.txt', 'text'),
    engine.addFile('raw.bin', new ArrayBuffer(8)),
    engine.addFile('view.bin', new DataView(new ArrayBuffer(4))),
  ];
  // @ts-expect-error: the contents are text or bytes.
  engine.addFile('number.bin', 42);
  removeListener();
  const ended: Promise<void> = engine.terminate();
  await Promise.all([...paths, ended, fromNothing]);
  console.log(text, failed, streams, notAStream, byString, none);
}
