// The page's static server under hostile requests: every request target, method and size that
// once stopped it or could, each followed by a plain request that must still be answered; no file
// outside its two folders, whether named by "..", by an escape or through a symbolic link; and
// its command line, which gets a usage line for bad arguments and warns of a missing module.
//
//     node --test web/tests/server.test.mjs
//
// It needs neither the engine nor the built page: it serves folders of its own making.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { startServer } from '../server.mjs';

const serverScript = fileURLToPath(new URL('../server.mjs', import.meta.url));
const secret = 'the secret outside the served folders';

// Sends raw bytes and resolves with the answer's status code (0 for a connection closed without
// one), reading until the server closes or the head of a refusal has come. `halfClose` ends the
// sending side after the bytes, for a request that would otherwise wait for more; the server,
// as Node's does by default, then drops the requests it has not answered yet.
function rawRequest(port, bytes, { timeout = 5000, halfClose = false } = {}) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1');
    let answer = '';
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer in ${timeout} ms to ${JSON.stringify(String(bytes).slice(0, 80))}`));
    }, timeout);
    const finish = () => {
      clearTimeout(timer);
      socket.destroy();
      const status = /^HTTP\/1\.[01] (\d{3})/.exec(answer);
      resolve({ status: status ? Number(status[1]) : 0, answer });
    };
    socket.on('data', (data) => {
      answer += data.toString('latin1');
      if (/\r\n\r\n/.test(answer) && !/^HTTP\/1\.[01] 200/.test(answer)) finish();
    });
    socket.on('end', finish);
    socket.on('error', finish);
    socket.write(bytes);
    if (halfClose) socket.end();
  });
}

const get = (port, target, method = 'GET') =>
  rawRequest(port, `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);

async function stillServes(port) {
  const { status, answer } = await get(port, '/');
  assert.equal(status, 200);
  assert.match(answer, /the page/);
}

describe('the static server', () => {
  let scratch;
  let server;
  let port;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'quenmoor-server-'));
    const page = join(scratch, 'page');
    const module = join(scratch, 'module');
    mkdirSync(join(page, 'sub'), { recursive: true });
    mkdirSync(module);
    writeFileSync(join(page, 'index.html'), '<p>the page</p>\n');
    writeFileSync(join(page, 'sub', 'a b.txt'), 'spaced\n');
    writeFileSync(join(module, 'quenmoor.mjs'), 'export {};\n');
    writeFileSync(join(module, 'quenmoor_module.wasm'), Buffer.from([0, 97, 115, 109]));
    writeFileSync(join(scratch, 'secret.txt'), secret);
    // Links that lead out, to a file and to a folder, and one that stays inside.
    symlinkSync('/etc/passwd', join(module, 'passwd'));
    symlinkSync(join(scratch, 'secret.txt'), join(module, 'secret.txt'));
    symlinkSync(scratch, join(page, 'outside'));
    symlinkSync(join(module, 'quenmoor.mjs'), join(module, 'same.mjs'));
    server = await startServer({ port: 0, pageFolder: page, moduleFolder: module });
    port = server.address().port;
  });

  after(() => {
    server?.close();
    server?.closeAllConnections();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test('serves its files with the isolation headers and the right types', async () => {
    const cases = [
      ['/', 200, 'text/html'],
      ['/index.html?x=1#y', 200, 'text/html'],
      ['/sub/a%20b.txt', 200, 'text/plain'],
      ['/quenmoor/quenmoor.mjs', 200, 'text/javascript'],
      ['/quenmoor/quenmoor_module.wasm', 200, 'application/wasm'],
      ['/quenmoor/same.mjs', 200, 'text/javascript'],
      ['/nothing.js', 404, 'text/plain'],
      ['/sub/', 404, 'text/plain'],
    ];
    for (const [target, status, type] of cases) {
      const answer = await get(port, target);
      assert.equal(answer.status, status, target);
      assert.match(answer.answer, new RegExp(`Content-Type: ${type}`, 'i'), target);
      assert.match(answer.answer, /Cross-Origin-Opener-Policy: same-origin/i, target);
      assert.match(answer.answer, /Cross-Origin-Embedder-Policy: require-corp/i, target);
    }
    assert.equal((await get(port, '/', 'HEAD')).status, 200);
  });

  test('survives every malformed target and method, and answers after each', async () => {
    const requests = [
      // Targets that once threw out of the handler.
      ['//', [200, 404]], ['///', [200, 404]], ['//[', [404]], ['//:99999/', [404]], ['http://', [400]],
      ['http://127.0.0.1/', [400]], ['*', [400]], ['?', [400]], ['', [400]],
      // Percent escapes that do not decode, or decode to a zero byte.
      ['/%', [400]], ['/%zz', [400]], ['/%c0%ae%c0%ae/', [400]], ['/%ff', [400]], ['/%00', [400]],
      ['/\u00ff\u00fe', [400, 404]],
    ];
    for (const [target, statuses] of requests) {
      const { status } = await get(port, target);
      assert.ok(statuses.includes(status), `${JSON.stringify(target)}: ${status}`);
      await stillServes(port);
    }
    // A method the parser does not know is a malformed request; the rest are not allowed.
    const methods = [['POST', 405], ['PUT', 405], ['DELETE', 405], ['OPTIONS', 405], ['PATCH', 405],
      ['TRACE', 405], ['CONNECT', 405], ['FOO', 400]];
    for (const [method, expected] of methods) {
      const { status } = await get(port, method === 'CONNECT' ? '127.0.0.1:80' : '/', method);
      assert.equal(status, expected, method);
      await stillServes(port);
    }
    const garbage = ['\r\n\r\n', 'GET\r\n\r\n', 'GET / HTTP/9.9\r\n\r\n', '\x00\x01\x02 / HTTP/1.1\r\n\r\n',
      `GET /${'a'.repeat(64 * 1024)} HTTP/1.1\r\nHost: x\r\n\r\n`,
      `GET / HTTP/1.1\r\nHost: x\r\nX: ${'b'.repeat(64 * 1024)}\r\n\r\n`,
      'GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n', 'GET / HTTP/1.1\r\nHost: x'];
    for (const bytes of garbage) {
      const { status } = await rawRequest(port, bytes, { halfClose: true });
      assert.notEqual(status, 200, JSON.stringify(bytes.slice(0, 40)));
      await stillServes(port);
    }
  });

  test('serves nothing outside its folders', async () => {
    const targets = ['/../secret.txt', '/..%2fsecret.txt', '/%2e%2e/secret.txt', '/%2e%2e%2fsecret.txt',
      '/sub/../../secret.txt', '/quenmoor/..%2f..%2fsecret.txt', '/..\\secret.txt', '/%5c..%5csecret.txt',
      '/etc/passwd', '//etc/passwd', `/${join(tmpdir(), 'x')}`, '/quenmoor/passwd', '/quenmoor/secret.txt',
      '/outside/secret.txt', '/outside/', '/quenmoor/%2e%2e/%2e%2e/secret.txt'];
    for (const target of targets) {
      const { status, answer } = await get(port, target);
      assert.ok([400, 404].includes(status), `${target}: ${status}`);
      assert.doesNotMatch(answer, /secret outside|root:/, target);
    }
    await stillServes(port);
  });

  test('answers 1,000 concurrent requests on loopback', async () => {
    const targets = ['/', '//[', '/%', '/../secret.txt', '/quenmoor/quenmoor.mjs'];
    const answers = await Promise.all(Array.from({ length: 1000 },
        (_, index) => get(port, targets[index % targets.length]).catch((error) => ({ status: -1, error }))));
    const answered = answers.filter(({ status }) => status >= 200).length;
    assert.equal(answered, 1000, `answered ${answered} of 1000`);
    await stillServes(port);
  });
});

// Runs the server's command line until it prints its address or ends; resolves with its output.
function runServer(args) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [serverScript, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    const timer = setTimeout(() => child.kill(), 10_000);
    child.stdout.on('data', (data) => {
      stdout += data;
      if (/http:\/\//.test(stdout)) child.kill();
    });
    child.stderr.on('data', (data) => { stderr += data; });
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

describe("the server's command line", () => {
  test('bad arguments get the usage line and no stack trace', async () => {
    const cases = [['--port', 'abc'], ['--port', '99999'], ['--port', '-1'], ['--port'], ['--host'], ['--bogus'],
      ['8080'], ['--module', '']];
    for (const args of cases) {
      const { code, stderr } = await runServer(args);
      assert.equal(code, 2, `${args.join(' ')}: ${stderr}`);
      assert.match(stderr, /^usage: node web\/server\.mjs/m, args.join(' '));
      assert.doesNotMatch(stderr, /\n\s+at /, args.join(' '));
    }
    const help = await runServer(['--help']);
    assert.equal(help.code, 0);
    assert.match(help.stdout, /^usage:/);
  });

  test('a missing module and page are said at start-up, and it still serves', async () => {
    const { stdout, stderr } = await runServer(['--port', '0', '--module', '/nonexistent/module',
      '--page', '/nonexistent/page']);
    assert.match(stdout, /http:\/\/127\.0\.0\.1:\d+\//);
    assert.match(stderr, /module is not in \/nonexistent\/module.*make wasm/);
    assert.match(stderr, /page has not been built.*make web/);
  });

  test('a port in use is a message, not a stack trace', async () => {
    const taken = await startServer({ port: 0, pageFolder: tmpdir(), moduleFolder: tmpdir() });
    try {
      const { code, stderr } = await runServer(['--port', String(taken.address().port)]);
      assert.equal(code, 1);
      assert.match(stderr, /cannot listen on 127\.0\.0\.1 port \d+: .*EADDRINUSE/);
      assert.doesNotMatch(stderr, /\n\s+at /);
    } finally {
      taken.close();
    }
  });
});
