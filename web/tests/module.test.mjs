// The JavaScript module in Node: the engine answers the protocol, searches, stops at once, counts
// the native bench, reads and writes files on the disk and in memory, and meets bad input as the
// program does on its standard input.
//
//     QUENMOOR_MODULE=build/wasm/npm/quenmoor.mjs node --test web/tests/module.test.mjs
//
// QUENMOOR_MODULE names the module to test; without it the test imports the installed package,
// 'quenmoor'. QUENMOOR_PROGRAM names the native quenmoor program whose answers on standard
// input the module's must equal; the bad-input test fails without it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

const modulePath = process.env.QUENMOOR_MODULE;
const { createEngine } = await import(modulePath ? pathToFileURL(resolve(modulePath)).href : 'quenmoor');
const program = process.env.QUENMOOR_PROGRAM;

// However slow the machine, an engine that says nothing for this long has stopped answering.
const answerTimeout = 120_000;
// The bench signature, kept for the whole project in dist/bench_signatures; a copy of this test
// outside the source tree is told where that file is by QUENMOOR_BENCH_SIGNATURES.
const signatures = readFileSync(
  process.env.QUENMOOR_BENCH_SIGNATURES ?? new URL('../../dist/bench_signatures', import.meta.url), 'utf8');
const benchNodes = `Nodes searched  : ${signatures.match(/^bench_nodes=([0-9]+)$/m)[1]}`;

// The lines of one engine, read in order: each until() takes the lines after the last one it
// returned, up to the first that matches.
class LineReader {
  constructor(engine) {
    this.lines = [];
    this.position = 0;
    this.waiter = null;
    engine.onLine((line, stream) => {
      this.lines.push({ line, stream });
      if (this.waiter) this.waiter();
    });
  }

  until(matches, timeout = answerTimeout) {
    return new Promise((resolvePromise, reject) => {
      const timer = setTimeout(() => {
        this.waiter = null;
        reject(new Error(`no matching line in ${timeout} ms; last lines: ` +
            JSON.stringify(this.lines.slice(-5))));
      }, timeout);
      const look = () => {
        while (this.position < this.lines.length) {
          const entry = this.lines[this.position++];
          if (matches(entry.line, entry.stream)) {
            clearTimeout(timer);
            this.waiter = null;
            resolvePromise(this.lines.slice(this.start, this.position));
            return;
          }
        }
      };
      this.start = this.position;
      this.waiter = look;
      look();
    });
  }
}

const isBestMove = (line) => line.startsWith('bestmove ');
const searchDepth = (line) => Number(/^info .*\bdepth (\d+)/.exec(line)?.[1] ?? -1);

// A polyglot book of one entry for the starting position: its key, then the move from-to
// packed as to-file, to-rank, from-file, from-rank in three bits each, a weight and no learn.
function oneMoveBook(from, to) {
  const square = (name) => ({ file: name.charCodeAt(0) - 97, rank: Number(name[1]) - 1 });
  const [f, t] = [square(from), square(to)];
  const entry = Buffer.alloc(16);
  entry.writeBigUInt64BE(0x463b96181691fc9cn, 0);
  entry.writeUInt16BE(t.file | (t.rank << 3) | (f.file << 6) | (f.rank << 9), 8);
  entry.writeUInt16BE(1, 10);
  return entry;
}

describe('the engine in Node', () => {
  let engine;
  let reader;

  before(async () => {
    engine = await createEngine();
    reader = new LineReader(engine);
  });
  after(() => engine.terminate());

  test('identifies itself and answers "uci" and "isready"', async () => {
    const [first] = await reader.until(() => true);
    assert.match(first.line, /^Quenmoor {2}\d{6} wasm32 by /);
    engine.send('uci\nisready');
    const reply = await reader.until((line) => line === 'readyok');
    const output = reply.filter((entry) => entry.stream === 'output').map((entry) => entry.line);
    assert.match(output[0], /^id name Quenmoor {2}\d{6} wasm32$/);
    assert.ok(output.includes('option name Hash type spin default 16 min 4 max 256'));
    assert.equal(output.at(-2), 'uciok');
  });

  test('a search reports its lines and a best move', async () => {
    engine.send('position startpos moves e2e4 e7e5\ngo depth 10');
    const lines = await reader.until(isBestMove);
    const depths = lines.map((entry) => searchDepth(entry.line)).filter((depth) => depth > 0);
    assert.equal(Math.max(...depths), 10);
    assert.match(lines.at(-1).line, /^bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8])?$/);
  });

  test('"isready" is answered and "stop" ends "go infinite" while it searches', async (t) => {
    engine.send('position startpos\ngo infinite');
    await reader.until((line) => searchDepth(line) >= 8);
    engine.send('isready');
    const beforeReady = await reader.until((line) => line === 'readyok' || isBestMove(line));
    assert.equal(beforeReady.at(-1).line, 'readyok', 'the search ended by itself');
    const stopped = performance.now();
    engine.send('stop');
    await reader.until(isBestMove);
    t.diagnostic(`stop to bestmove: ${(performance.now() - stopped).toFixed(1)} ms`);
  });

  test('bench counts the native engine\'s nodes', async (t) => {
    engine.send('bench');
    const report = await reader.until((line, stream) => stream === 'error' && line.startsWith('Nodes/second'));
    const lines = report.filter((entry) => entry.stream === 'error').map((entry) => entry.line);
    assert.ok(lines.includes(benchNodes), lines.slice(-4).join('\n'));
    t.diagnostic(`bench in Node: ${lines.at(-1)}`);
  });
});

describe('files', () => {
  let folder;
  before(() => { folder = mkdtempSync(join(tmpdir(), 'quenmoor-module-')); });
  after(() => rmSync(folder, { recursive: true, force: true }));

  test('a book and a search log on the disk, a book given in memory', async () => {
    writeFileSync(join(folder, 'disk.bin'), oneMoveBook('a2', 'a3'));
    const log = join(folder, 'search.log');
    const engine = await createEngine();
    try {
      const reader = new LineReader(engine);
      engine.send(`setoption name Use Search Log value true\nsetoption name Search Log Filename value ${log}\n` +
          'position startpos\ngo depth 4');
      await reader.until(isBestMove);
      assert.match(readFileSync(log, 'utf8'), /\S/);

      engine.send(`setoption name OwnBook value true\nsetoption name Book File value ${join(folder, 'disk.bin')}\n` +
          'position startpos\ngo depth 4');
      assert.match((await reader.until(isBestMove)).at(-1).line, /^bestmove a2a3\b/);

      const path = await engine.addFile('memory.bin', oneMoveBook('h2', 'h3'));
      engine.send(`setoption name Book File value ${path}\nposition startpos\ngo depth 4`);
      assert.match((await reader.until(isBestMove)).at(-1).line, /^bestmove h2h3\b/);
      await assert.rejects(engine.addFile('../escape.bin', 'x'), TypeError);
    } finally {
      await engine.terminate();
    }
  });
});

// Commands a person or a careless program might send, none of which searches (a search's lines
// and a benchmark's report tell times). Each text is one send(); a zero character cannot cross
// the C interface, which reads the text up to it, and arrives as U+FFFD instead, as a lone
// surrogate does (Node's encoder turns it into U+FFFD for the program too).
const badInput = [
  '',
  '   \t ',
  'foo\0bar\nd',
  'x'.repeat(100_000),
  'position fen 8/8/8/8/8/8/8/8 w - - 0 1\nd',
  'position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e5 e7e5\nd',
  'position startpos moves e2e4 zz e7e5\nd',
  'position fen ♔ ♚ w\nd',
  'position\nd',
  'setoption name Hash value x\nsetoption name NoSuchOption value 1\nsetoption value\nsetoption name MultiPV value -1',
  'setoption name Threads value 0\nsetoption name Clear Hash value now',
  'd\r\nucinewgame\r',
  '\u{1F600}\ud800',
];

describe('bad input', () => {
  test('gets the program\'s answers, and the engine goes on', async () => {
    const engine = await createEngine();
    try {
      const reader = new LineReader(engine);
      await reader.until(() => true);
      for (const text of badInput) engine.send(text);
      engine.send('isready');
      const lines = await reader.until((line) => line === 'readyok');
      engine.send('position startpos\ngo depth 3');
      await reader.until(isBestMove);
      assert.ok(program, 'QUENMOOR_PROGRAM must name the native program to compare with');
      const input = badInput.map((text) => text.replace(/\0/g, '\uFFFD')).join('\n') + '\nisready\n';
      const run = spawnSync(program, { input, encoding: 'utf8', timeout: answerTimeout });
      assert.equal(run.status, 0, run.stderr);
      const expected = (stream) => stream.split('\n').filter((line, index, all) => index < all.length - 1);
      const got = (stream) => lines.filter((entry) => entry.stream === stream).map((entry) => entry.line);
      // The identification lines differ by what the build runs on.
      assert.deepEqual(got('output'), expected(run.stdout).slice(1));
      assert.deepEqual(got('error'), expected(run.stderr));
    } finally {
      await engine.terminate();
    }
  });

  test('a listener that throws is reported, and the other listeners, the engine and Node go on', async () => {
    const engine = await createEngine();
    const reported = [];
    const consoleError = console.error;
    const uncaught = [];
    const onUncaught = (error) => uncaught.push(error);
    process.on('uncaughtException', onUncaught);
    console.error = (...parts) => reported.push(parts);
    try {
      engine.onLine((line) => { if (line === 'readyok') throw new Error('the listener broke'); });
      const reader = new LineReader(engine);
      engine.send('isready');
      await reader.until((line) => line === 'readyok');
      engine.send('isready');
      await reader.until((line) => line === 'readyok');
      // An error re-thrown on a timer would come now.
      await new Promise((resolvePromise) => setTimeout(resolvePromise, 50));
    } finally {
      console.error = consoleError;
      process.off('uncaughtException', onUncaught);
      await engine.terminate();
    }
    assert.deepEqual(uncaught, []);
    assert.equal(reported.length, 2);
    assert.match(String(reported[0][0]), /^quenmoor: a line listener threw/);
    assert.equal(reported[0][1].message, 'the listener broke');
  });

  test('send() takes anything and an ended engine ignores it', async () => {
    const engine = await createEngine();
    const reader = new LineReader(engine);
    for (const value of [undefined, null, 42, { toString: () => 'isready' }]) engine.send(value);
    await reader.until((line) => line === 'readyok');
    await engine.terminate();
    // Nothing answers any more, and a second terminate() is harmless.
    const linesBefore = reader.lines.length;
    engine.send('isready');
    await engine.terminate();
    await new Promise((resolvePromise) => setTimeout(resolvePromise, 500));
    assert.equal(reader.lines.length, linesBefore, reader.lines.slice(linesBefore).map((entry) => entry.line).join('\n'));
  });
});
