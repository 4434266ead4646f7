// The analysis page in a real browser: headless Chromium, driven by puppeteer-core, loads the
// built page from the local server and is used as a player uses it: the analysis with its
// arrow and bar, a FEN the engine refuses, a PGN loaded and stepped through, a move that starts
// a new line, an illegal drag that changes nothing, a review that marks a short game's three
// blunders, a move against the engine, the page at a phone's size; the module counts the native
// bench in the browser; and a page without the module or without the isolation headers says so.
//
//     make web && node --test web/tests/browser.test.mjs
//
// CHROMIUM names the browser (a path or a command) where "chromium" on the PATH is not it;
// QUENMOOR_MODULE_FOLDER the module's folder (build/wasm/npm); QUENMOOR_PAGE_FOLDER the built
// page (build/web/page); QUENMOOR_SCREENSHOTS where the pictures go (build/web).
// QUENMOOR_REVIEW_FORTY=1 also reviews a 40-move game with the default budget and reports the
// time. Without a browser that starts the test fails.
import assert from 'node:assert/strict';
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, isAbsolute, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { startServer } from '../server.mjs';

const repository = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const moduleFolder = resolve(process.env.QUENMOOR_MODULE_FOLDER ?? join(repository, 'build', 'wasm', 'npm'));
const pageFolder = resolve(process.env.QUENMOOR_PAGE_FOLDER ?? join(repository, 'build', 'web', 'page'));
const screenshots = resolve(process.env.QUENMOOR_SCREENSHOTS ?? join(repository, 'build', 'web'));
// The bench signature, kept for the whole project in dist/bench_signatures; a copy of this test
// outside the source tree is told where that file is by QUENMOOR_BENCH_SIGNATURES.
const signatures = readFileSync(
  process.env.QUENMOOR_BENCH_SIGNATURES ?? new URL('../../dist/bench_signatures', import.meta.url), 'utf8');
const benchNodes = `Nodes searched  : ${signatures.match(/^bench_nodes=([0-9]+)$/m)[1]}`;
// However slow the machine, a page that shows nothing new for this long has stopped.
const pageTimeout = 120_000;

// Three moves that each lose a rook or more from a balanced position, and nothing else that
// loses much: 3. b3 opens the long diagonal to the rook on a1, 3... b6 does the same for a8
// instead of taking, and 6. Qh5 gives the queen to the g-pawn.
const blunderGame = '[White "A"]\n[Black "B"]\n\n1. g3 g6 2. Bg2 Bg7 3. b3 b6 4. Bxa8 Bxa1 5. e3 e5 6. Qh5 gxh5 *\n';
const blunderMoves = ['b3', 'b6', 'Qh5'];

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
// Presses a button as the page's own click, found and clicked in one step: the lines are
// redrawn many times a second, so an element found a moment before may be gone, and a click at
// screen coordinates taken a moment before could land elsewhere.
const press = (page, selector) => page.evaluate((wanted) => {
  const button = document.querySelector(wanted);
  if (!button) throw new Error(`nothing to press at ${wanted}`);
  button.click();
  return button.dataset.moves ?? button.textContent;
}, selector);

// What the page shows, for a failure's message.
function pageState(page) {
  return page.evaluate(() => JSON.stringify({
    status: document.getElementById('status').textContent,
    message: document.getElementById('message').textContent,
    fen: document.getElementById('fen').value,
    depth: document.getElementById('depth').textContent,
    lines: [...document.querySelectorAll('#lines tbody tr')].map((row) => row.textContent),
    moves: document.getElementById('moves').textContent,
    review: document.getElementById('review-summary').textContent,
  }));
}

// Waits for the page's function to hold, and fails with what the page shows.
async function pageShows(page, description, condition, ...values) {
  try {
    await page.waitForFunction(condition, { timeout: pageTimeout, polling: 50 }, ...values);
  } catch (error) {
    throw new Error(`the page did not show ${description} (${error.message}): ${await pageState(page)}`);
  }
}

const analysisDepth = (page, depth) => pageShows(page, `the analysis at depth ${depth}`,
    (minimum) => Number(document.getElementById('depth').textContent) >= minimum, depth);
const nodesShown = async (page) => Number((await text(page, '#nodes')).replace(/,/g, ''));
const fenShown = (page) => page.$eval('#fen', (input) => input.value);

// The middle of a square on the screen, the board seen from White's side.
async function squareCentre(page, square) {
  const box = await page.$eval('#board cg-board', (board) => {
    const rectangle = board.getBoundingClientRect();
    return { x: rectangle.left, y: rectangle.top, size: rectangle.width };
  });
  const file = square.charCodeAt(0) - 97;
  const rank = Number(square[1]);
  return { x: box.x + (file + 0.5) * box.size / 8, y: box.y + (8.5 - rank) * box.size / 8 };
}

async function drag(page, from, to) {
  const start = await squareCentre(page, from);
  const end = await squareCentre(page, to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move((start.x + end.x) / 2, (start.y + end.y) / 2, { steps: 4 });
  await page.mouse.move(end.x, end.y, { steps: 4 });
  await page.mouse.up();
}

async function loadPgn(page, pgn) {
  await page.evaluate(() => { document.getElementById('pgn-panel').open = true; });
  await page.$eval('#pgn', (area, value) => { area.value = value; }, pgn);
  await press(page, '#pgn-load');
}

async function openPage(browser, origin, { width = 1200, height = 860 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(`${origin}/`);
  await pageShows(page, 'a ready engine', () => document.body.dataset.engine === 'ready');
  return { page, problems };
}

describe('the analysis page in Chromium', () => {
  let browser;
  let server;
  let careless;
  let moduleless;
  let userDataDir;
  let origin;

  before(async () => {
    userDataDir = mkdtempSync(join(tmpdir(), 'quenmoor-chromium-'));
    server = await startServer({ port: 0, moduleFolder, pageFolder });
    careless = await startServer({ port: 0, moduleFolder, pageFolder, isolated: false });
    moduleless = await startServer({ port: 0, moduleFolder: join(userDataDir, 'no-module'), pageFolder });
    origin = `http://127.0.0.1:${server.address().port}`;
    mkdirSync(screenshots, { recursive: true });
    browser = await launchChromium(userDataDir);
  });

  after(async () => {
    await browser?.close();
    for (const running of [server, careless, moduleless]) running?.close();
    if (userDataDir) rmSync(userDataDir, { recursive: true, force: true });
  });

  test('the analysis, its arrow and bar follow the position; an illegal drag changes nothing', async (t) => {
    const { page, problems } = await openPage(browser, origin);
    const timings = await page.evaluate(() => ({
      paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
      ready: window.quenmoorTimings.engineReadyMilliseconds,
    }));
    t.diagnostic(`first contentful paint ${timings.paint?.toFixed(0)} ms, engine ready ${timings.ready.toFixed(0)} ms after navigation`);
    assert.match(await text(page, '#status'), /^Engine ready: Quenmoor {2}\d{6} wasm32$/);
    assert.equal(await text(page, '#position-state'), 'White to move');

    // The analysis starts by itself; its best line's first move is the arrow, its score the bar.
    await analysisDepth(page, 8);
    const firstLine = await page.$eval('#lines tbody tr', (row) => [...row.cells].map((cell) => cell.textContent));
    assert.match(firstLine[0], /^[+-]?\d+\.\d\d$/);
    assert.match(firstLine[2], /^1\.[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8]/, 'the line is in SAN');
    assert.ok(await page.$('#board svg.cg-shapes line, #board svg.cg-shapes g'), 'an arrow is drawn');
    const arrow = await page.evaluate(() => document.body.dataset.arrow);
    assert.match(arrow, /^[a-h][1-8][a-h][1-8]$/);

    // An illegal drag (a pawn three squares ahead) leaves the position and the search alone:
    // no new analysis, and the node count goes on growing.
    const analyses = await page.evaluate(() => document.body.dataset.analyses);
    const before = await nodesShown(page);
    await drag(page, 'e2', 'e5');
    await new Promise((done) => setTimeout(done, 400));
    assert.equal(await page.evaluate(() => document.body.dataset.analyses), analyses);
    assert.equal((await fenShown(page)).split(' ')[0], 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR');
    assert.ok(await nodesShown(page) > before, 'the search went on');

    // A legal drag plays the move, and the analysis, bar and arrow move to the new position.
    await drag(page, 'e2', 'e4');
    await pageShows(page, 'the move played', () => document.getElementById('fen').value.split(' ')[1] === 'b');
    assert.equal(await text(page, '#moves'), '1.e4');
    assert.equal(await text(page, '#position-state'), 'Black to move');
    await pageShows(page, 'an arrow for Black', () => /^[a-h][78]/.test(document.body.dataset.arrow ?? ''));
    await analysisDepth(page, 8);
    const share = Number(await page.$eval('#eval-bar', (bar) => bar.dataset.share));
    assert.ok(share > 0.3 && share < 0.8, `the bar shows a balanced game: ${share}`);
    // A line's first move clicked with the mouse, while the lines are redrawn as the search goes.
    const target = await page.evaluate(() => {
      const move = document.querySelector('#lines tbody tr .move');
      const box = move.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2, moves: move.dataset.moves };
    });
    await page.mouse.click(target.x, target.y);
    const clicked = target.moves;
    await pageShows(page, 'the line\'s move played', () => document.getElementById('fen').value.split(' ')[1] === 'w')
      .catch((error) => { throw new Error(`${error.message}; clicked ${clicked}; ${problems.join(' ')}`); });
    await page.screenshot({ path: join(screenshots, 'analysis.png') });
    t.diagnostic(`screenshot: ${join(screenshots, 'analysis.png')}`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a FEN chess.js takes but the engine refuses shows the engine\'s reason', async () => {
    const { page } = await openPage(browser, origin);
    const setFen = async (fen) => {
      await page.$eval('#fen', (input, value) => { input.value = value; }, fen);
      await press(page, '#set-fen');
    };
    // Black, not to move, is in check from the queen: legal for chess.js's reader, not for the
    // engine.
    await setFen('7k/8/5QK1/8/8/8/8/8 w - - 0 1');
    await pageShows(page, 'the refusal', () => /refuses/.test(document.getElementById('message').textContent));
    assert.match(await text(page, '#message'), /^The engine refuses this position: .*check/);
    await setFen('not a fen');
    await pageShows(page, 'the invalid FEN', () => /^Not a valid FEN/.test(document.getElementById('message').textContent));
    const sicilian = 'r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 2 6';
    await setFen(sicilian);
    await pageShows(page, 'the position', (fen) => document.getElementById('fen').value === fen, sicilian);
    await page.close();
  });

  test('a PGN loaded, stepped through, a new line played, exported with evaluations', async () => {
    const { page } = await openPage(browser, origin);
    await loadPgn(page, '1. e4 e5 2. Nf3 {{broken');
    await pageShows(page, 'the PGN refused', () => /^The PGN could not be read/.test(document.getElementById('message').textContent));
    await loadPgn(page, '[Event "Test"]\n[White "Ann"]\n[Black "Bo"]\n\n1. e4 {the king\'s pawn} e5 2. Nf3 Nc6 3. Bb5 a6 *\n');
    await pageShows(page, 'the game loaded', () => /the king's pawn/.test(document.getElementById('moves').textContent));
    assert.equal((await fenShown(page)).split(' ')[0], 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR');
    // Forward by the keyboard and the button, back by the keyboard.
    await page.keyboard.press('ArrowRight');
    await press(page, '#forward');
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowLeft']) await page.keyboard.press(key);
    assert.equal(await text(page, '#moves .move.current'), 'Nc6');
    // A different move from here starts a line of its own, shown in parentheses, and the list
    // goes back to the main line.
    await drag(page, 'f1', 'c4');
    await pageShows(page, 'the new line', () => document.querySelector('#moves .variation .move.current')?.textContent === 'Bc4');
    await press(page, '#moves .variation .move');
    await page.keyboard.press('End');
    assert.equal(await text(page, '#moves .move.current'), 'Bc4');
    await page.$$eval('#moves > .move', (moves) => moves.at(-1).click());
    assert.equal(await text(page, '#moves .move.current'), 'a6');
    await analysisDepth(page, 6);
    await press(page, '#pgn-export');
    // The export wraps its lines; the moves are read as one line.
    const pgn = (await page.$eval('#pgn', (area) => area.value)).replace(/\s+/g, ' ');
    assert.match(pgn, /\[White "Ann"\]/);
    assert.match(pgn, /1\. e4 \{ (\[%eval [-#\d.]+\] )?the king's pawn \}/);
    assert.match(pgn, /3\. Bb5 (\{[^}]*\} )?\( 3\. Bc4 (\{[^}]*\} )?\) 3\.\.\. a6/, 'the new line in parentheses');
    assert.match(pgn, /a6 \{ \[%eval [-#\d.]+\] \}/, 'the analysed position carries its evaluation');
    await page.close();
  });

  test('a review of a short game marks its three blunders and no other move as one', async (t) => {
    const { page } = await openPage(browser, origin);
    await page.evaluate(() => { document.getElementById('settings-panel').open = true; });
    await page.$eval('#review-nodes', (input) => { input.value = '100000'; input.dispatchEvent(new Event('change')); });
    await loadPgn(page, blunderGame);
    await pageShows(page, 'the game loaded', () => document.querySelectorAll('#moves .move').length === 12);
    await press(page, '#review');
    await pageShows(page, 'the review done', () => document.body.dataset.review === 'done');
    const blunders = await page.$$eval('#moves .move.blunder', (moves) => moves.map((move) => move.textContent));
    assert.deepEqual(blunders, blunderMoves.map((move) => `${move}??`));
    const marked = await page.$$eval('#moves .move.inaccuracy, #moves .move.mistake', (moves) => moves.map((move) => move.textContent));
    t.diagnostic(`review: ${await text(page, '#review-summary')} Other marks: ${marked.join(' ') || 'none'}`);
    assert.equal(await page.$$eval('#graph .graph-mark.blunder', (dots) => dots.length), 3);
    // The graph goes to a move when clicked: its right end is the last position.
    const graph = await page.$('#graph svg');
    const box = await graph.boundingBox();
    await page.mouse.click(box.x + box.width - 1, box.y + box.height / 2);
    assert.equal(await text(page, '#moves .move.current'), 'gxh5');
    await page.screenshot({ path: join(screenshots, 'review.png'), fullPage: true });
    await page.close();
  });

  test('a move against the engine, then the game saved as PGN', async () => {
    const { page, problems } = await openPage(browser, origin);
    await page.evaluate(() => { document.getElementById('play-panel').open = true; });
    await page.select('#play-side', 'black');
    await page.$eval('#move-seconds', (input) => { input.value = '1'; input.dispatchEvent(new Event('change')); });
    await page.$eval('#skill', (input) => { input.value = '5'; input.dispatchEvent(new Event('change')); });
    await press(page, '#play-start');
    await pageShows(page, 'the engine\'s first move', () => document.querySelectorAll('#moves .move').length === 1)
      .catch((error) => { throw new Error(`${error.message} ${problems.join(' ')}`); });
    assert.equal((await fenShown(page)).split(' ')[1], 'b');
    assert.equal(await page.$eval('#board', (board) => board.classList.contains('orientation-black')), true);
    await press(page, '#play-stop');
    await pageShows(page, 'the game over', () => /Game over: Black resigned/.test(document.getElementById('message').textContent));
    await press(page, '#pgn-export');
    const pgn = await page.$eval('#pgn', (area) => area.value);
    assert.match(pgn, /\[White "Quenmoor \(Skill Level 5\)"\]/);
    assert.match(pgn, /\[Black "Player"\]/);
    assert.match(pgn, /\[Result "1-0"\]/);
    await page.close();
  });

  test('at a phone\'s size the whole board shows with no horizontal scroll', async (t) => {
    const { page } = await openPage(browser, origin, { width: 375, height: 667 });
    const layout = await page.evaluate(() => {
      const board = document.querySelector('#board').getBoundingClientRect();
      return { scrollWidth: document.documentElement.scrollWidth, width: window.innerWidth, left: board.left,
        right: board.right, bottom: board.bottom, height: window.innerHeight };
    });
    assert.ok(layout.scrollWidth <= layout.width, JSON.stringify(layout));
    assert.ok(layout.left >= 0 && layout.right <= layout.width && layout.bottom <= layout.height, JSON.stringify(layout));
    await page.screenshot({ path: join(screenshots, 'phone.png') });
    t.diagnostic(`screenshot: ${join(screenshots, 'phone.png')}`);
    await page.close();
  });

  test('the module counts the native bench in the browser', async (t) => {
    const page = await browser.newPage();
    await page.goto(`${origin}/`);
    const report = await page.evaluate(async () => {
      const { createEngine } = await import('/quenmoor/quenmoor.mjs');
      const engine = await createEngine();
      const lines = [];
      await new Promise((resolve) => {
        engine.onLine((line, stream) => {
          if (line === 'readyok') engine.send('bench');
          if (stream === 'error') lines.push(line);
          if (line.startsWith('Nodes/second')) resolve();
        });
        engine.send('isready');
      });
      await engine.terminate();
      return { lines };
    });
    assert.ok(report.lines.includes(benchNodes), report.lines.slice(-4).join('\n'));
    t.diagnostic(`bench in Chromium: ${report.lines.at(-1)}`);
    await page.close();
  });

  test('without the module, or without the isolation headers, the page says why', async () => {
    const cases = [
      [moduleless, /^The engine is missing: .*make wasm.*--module/],
      [careless, /SharedArrayBuffer.*Cross-Origin-Opener-Policy: same-origin.*Cross-Origin-Embedder-Policy: require-corp/],
    ];
    for (const [running, reason] of cases) {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${running.address().port}/`);
      await pageShows(page, 'a problem', () => document.getElementById('status').classList.contains('problem'));
      assert.match(await text(page, '#status'), reason);
      assert.equal(await page.$eval('#review', (button) => button.disabled), true);
      await page.close();
    }
  });

  test('a 40-move game reviewed with the default budget', { skip: process.env.QUENMOOR_REVIEW_FORTY !== '1' }, async (t) => {
    const { page } = await openPage(browser, origin);
    await loadPgn(page, readFileSync(join(repository, 'web', 'tests', 'fixtures', 'forty_moves.pgn'), 'utf8'));
    await pageShows(page, 'the game loaded', () => document.querySelectorAll('#moves .move').length === 80);
    await press(page, '#review');
    await pageShows(page, 'the review done', () => document.body.dataset.review === 'done');
    const seconds = Number(await page.evaluate(() => document.body.dataset.reviewSeconds));
    t.diagnostic(`40-move review: ${await text(page, '#review-summary')}`);
    assert.ok(seconds < 60, `${seconds} s`);
    await page.close();
  });
});
