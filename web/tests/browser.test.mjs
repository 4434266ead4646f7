// The analysis page in a real browser: headless Chromium, driven by puppeteer-core, loads the
// page from the local server, sets positions, plays moves on the board, analyses with one and
// three lines, stops and goes again, and takes a screenshot; the module counts the native bench
// in the browser too; and a page served without the isolation headers says why it cannot run.
//
//     (cd web/tests && npm ci) && node --test web/tests/browser.test.mjs
//
// CHROMIUM names the browser (a path or a command) where "chromium" on the PATH is not it;
// QUENMOOR_MODULE_FOLDER the module's folder (build/wasm/npm); QUENMOOR_SCREENSHOT where the
// picture goes (build/web/analysis.png). Without a browser that starts the test fails.
import assert from 'node:assert/strict';
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, isAbsolute, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { startServer } from '../server.mjs';

const repository = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const moduleFolder = resolve(process.env.QUENMOOR_MODULE_FOLDER ?? join(repository, 'build', 'wasm', 'npm'));
const screenshot = resolve(process.env.QUENMOOR_SCREENSHOT ?? join(repository, 'build', 'web', 'analysis.png'));
// The bench signature, kept for the whole project in dist/bench_signatures; a copy of this test
// outside the source tree is told where that file is by QUENMOOR_BENCH_SIGNATURES.
const signatures = readFileSync(
  process.env.QUENMOOR_BENCH_SIGNATURES ?? new URL('../../dist/bench_signatures', import.meta.url), 'utf8');
const benchNodes = `Nodes searched  : ${signatures.match(/^bench_nodes=([0-9]+)$/m)[1]}`;
// However slow the machine, a page that shows nothing new for this long has stopped.
const pageTimeout = 120_000;

function findChromium() {
  const named = process.env.CHROMIUM;
  const candidates = named ? [named] : ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable'];
  for (const candidate of candidates) {
    const paths = isAbsolute(candidate) || candidate.includes('/')
      ? [resolve(candidate)]
      : (process.env.PATH ?? '').split(delimiter).filter(Boolean).map((folder) => join(folder, candidate));
    for (const path of paths) {
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch {
        // Not here.
      }
    }
  }
  throw new Error(`Chromium was not found (${named ? `CHROMIUM=${named}` : 'no chromium on the PATH'}): ` +
      'install it (Debian: apt-get install chromium) or set CHROMIUM to its path');
}

// This machine's network is closed, so Chromium is kept from its own connections; as root it
// starts only without its sandbox, which a user's browser keeps.
async function launchChromium(userDataDir) {
  const executablePath = findChromium();
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  try {
    return await puppeteer.launch({ executablePath, headless: true, args, userDataDir, protocolTimeout: pageTimeout });
  } catch (error) {
    throw new Error(`Chromium (${executablePath}) did not start: ${error.message}`);
  }
}

const text = (page, selector) => page.$eval(selector, (node) => node.textContent);
const pieceOn = (page, square) => page.$eval(`[data-square="${square}"]`, (node) => node.getAttribute('aria-label'));

async function clickSquares(page, ...squares) {
  for (const square of squares) await page.click(`[data-square="${square}"]`);
}

async function setFen(page, fen) {
  await page.$eval('#fen', (input, value) => { input.value = value; }, fen);
  await page.click('#set-fen');
}

// What the page shows, for a failure's message.
function pageState(page) {
  return page.evaluate(() => JSON.stringify({
    status: document.getElementById('status').textContent,
    message: document.getElementById('message').textContent,
    fen: document.getElementById('fen').value,
    depth: document.getElementById('depth').textContent,
    bestmove: document.getElementById('bestmove').textContent,
    lines: [...document.querySelectorAll('#lines tbody tr')].map((row) => row.textContent),
    go: document.getElementById('go').disabled ? 'disabled' : 'enabled',
  }));
}

// Waits for the page's function to hold, and fails with what the page shows.
async function pageShows(page, description, condition, ...values) {
  try {
    await page.waitForFunction(condition, { timeout: pageTimeout }, ...values);
  } catch (error) {
    throw new Error(`the page did not show ${description} (${error.message}): ${await pageState(page)}`);
  }
}

// Waits until the analysis shows `rows` lines at depth `depth` or deeper.
function analysisReaches(page, rows, depth) {
  return pageShows(page, `${rows} lines at depth ${depth}`, (rowCount, minimum) => {
    const lines = document.querySelectorAll('#lines tbody tr');
    return lines.length === rowCount && Number(document.getElementById('depth').textContent) >= minimum;
  }, rows, depth);
}

function bestMoveShown(page) {
  return pageShows(page, 'a best move',
      () => /^[a-h][1-8][a-h][1-8]/.test(document.getElementById('bestmove').textContent));
}

describe('the analysis page in Chromium', () => {
  let browser;
  let server;
  let careless;
  let userDataDir;
  let origin;

  before(async () => {
    userDataDir = mkdtempSync(join(tmpdir(), 'quenmoor-chromium-'));
    server = await startServer({ port: 0, moduleFolder });
    careless = await startServer({ port: 0, moduleFolder, isolated: false });
    origin = `http://127.0.0.1:${server.address().port}`;
    browser = await launchChromium(userDataDir);
  });

  after(async () => {
    await browser?.close();
    server?.close();
    careless?.close();
    if (userDataDir) rmSync(userDataDir, { recursive: true, force: true });
  });

  test('positions, moves, lines, stop and go again, and a screenshot', async (t) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 720 });
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(`${origin}/`);
    await pageShows(page, 'a ready engine', () => document.getElementById('status').textContent.startsWith('Engine ready'));
    assert.match(await text(page, '#status'), /Quenmoor {2}\d{6} wasm32/);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);

    // A FEN the engine takes, then one it refuses, which leaves the board as it was.
    const italian = 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3';
    await setFen(page, italian);
    await pageShows(page, 'the position', () => document.querySelector('[data-square="c6"]').getAttribute('aria-label') === 'c6 n');
    await setFen(page, '8/8/8/8/8/8/8/8 w - - 0 1');
    await pageShows(page, 'the refusal', () => document.getElementById('message').textContent !== '');
    assert.match(await text(page, '#message'), /king/);
    assert.equal(await page.$eval('#fen', (input) => input.value), italian);

    // A legal move by two clicks, then an illegal one, which the engine's position refuses.
    await clickSquares(page, 'f1', 'c4');
    await pageShows(page, 'the move', () => document.getElementById('fen').value.split(' ')[1] === 'b');
    const played = await page.$eval('#fen', (input) => input.value);
    assert.equal(played.split(' ').slice(0, 5).join(' '), 'r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3');
    assert.equal(await pieceOn(page, 'c4'), 'c4 B');
    await clickSquares(page, 'a7', 'a4');
    await pageShows(page, 'the illegal move refused', () => /not a legal move/.test(document.getElementById('message').textContent));
    assert.equal(await pieceOn(page, 'a7'), 'a7 p');

    // Three lines, their figures updating as the engine thinks.
    await page.select('#multipv', '3');
    await page.click('#go');
    await analysisReaches(page, 3, 6);
    const earlier = Number((await text(page, '#nodes')).replace(/,/g, ''));
    await analysisReaches(page, 3, 10);
    assert.ok(Number((await text(page, '#nodes')).replace(/,/g, '')) > earlier);
    const rows = await page.$$eval('#lines tbody tr', (lines) => lines.map((row) =>
      [...row.cells].map((cell) => cell.textContent)));
    for (const [number, score, depth, line] of rows) {
      assert.match(number, /^[123]$/);
      assert.match(score, /^([≥≤]?[+-]?\d+\.\d\d|[≥≤]?-?M\d+)$/);
      assert.ok(Number(depth) >= 9, depth);
      assert.match(line, /^([a-h][1-8][a-h][1-8][qrbn]? ?)+$/);
    }
    assert.equal(new Set(rows.map((row) => row[3].split(' ')[0])).size, 3, 'three different first moves');
    mkdirSync(dirname(screenshot), { recursive: true });
    await page.screenshot({ path: screenshot });
    t.diagnostic(`screenshot: ${screenshot}`);

    await page.click('#stop');
    await bestMoveShown(page);
    assert.equal(await page.$eval('#go', (button) => button.disabled), false);
    assert.equal(await page.$eval('#stop', (button) => button.disabled), true);

    // Go again from one line: the table starts afresh and gets deep again.
    await page.select('#multipv', '1');
    await page.click('#go');
    await analysisReaches(page, 1, 8);
    await page.click('#stop');
    await bestMoveShown(page);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the module counts the native bench in the browser', async (t) => {
    const page = await browser.newPage();
    await page.goto(`${origin}/`);
    const report = await page.evaluate(async () => {
      const { createEngine } = await import('/quenmoor/quenmoor.mjs');
      const started = performance.now();
      const engine = await createEngine();
      const lines = [];
      let readyAfter;
      await new Promise((resolve) => {
        engine.onLine((line, stream) => {
          if (line === 'readyok') {
            readyAfter = performance.now() - started;
            engine.send('bench');
          }
          if (stream === 'error') lines.push(line);
          if (line.startsWith('Nodes/second')) resolve();
        });
        engine.send('isready');
      });
      await engine.terminate();
      return { lines, readyAfter };
    });
    assert.ok(report.lines.includes(benchNodes), report.lines.slice(-4).join('\n'));
    t.diagnostic(`start-up to readyok in Chromium: ${report.readyAfter.toFixed(0)} ms`);
    t.diagnostic(`bench in Chromium: ${report.lines.at(-1)}`);
    await page.close();
  });

  test('a page that is not cross-origin isolated says why the engine cannot run', async () => {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${careless.address().port}/`);
    await pageShows(page, 'a problem', () => document.getElementById('status').classList.contains('problem'));
    assert.match(await text(page, '#status'), /SharedArrayBuffer.*Cross-Origin-Opener-Policy: same-origin.*Cross-Origin-Embedder-Policy: require-corp/);
    assert.equal(await page.$eval('#go', (button) => button.disabled), true);
    await page.close();
  });
});
