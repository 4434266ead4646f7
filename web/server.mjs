// The static server of the analysis page, on Node alone:
//
//     node web/server.mjs [--port 8080] [--host 127.0.0.1] [--module build/wasm/npm] [--page build/web/page]
//
// It serves the built page (`make web` bundles it into build/web/page) at / and the engine's
// module (the npm package's folder, which `make wasm` builds) at /quenmoor/. Every answer
// carries the two headers that make the page cross-origin isolated, without which a browser
// gives it no SharedArrayBuffer and so the engine no threads, and the .wasm goes out as
// application/wasm, which a browser compiles as it arrives.
//
// Whatever a client sends, the server answers it or closes that one connection, and goes on:
// a request target that is not a plain path ("//[", "http://", "*"), a malformed percent
// escape, an unknown method or a request too large for the parser gets a 4xx answer, and an
// error inside a handler a 500. Only files inside the two folders are served: the decoded path
// must stay inside its folder, and so must the real path of the file once every symbolic link
// on the way is followed, so a link that leads out of a folder serves nothing.
import { createReadStream, existsSync } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
export const defaultModuleFolder = resolve(here, '..', 'build', 'wasm', 'npm');
export const defaultPageFolder = resolve(here, '..', 'build', 'web', 'page');

export const usage = 'usage: node web/server.mjs [--port <0-65535>] [--host <address>] ' +
    '[--module <folder of quenmoor.mjs>] [--page <folder of the built page>]';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.md': 'text/plain; charset=utf-8',
  '.pgn': 'application/x-chess-pgn',
  '.bin': 'application/octet-stream',
};

export const isolationHeaders = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// What / shows when the page has not been built: the server still runs, and says what to do.
const unbuiltPage = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Quenmoor analysis: not built</title></head>
<body><h1>The analysis page has not been built</h1>
<p id="status" class="problem">Build it with <code>make web</code> (and the engine with
<code>make wasm</code>), then reload this page.</p></body></html>
`;

class RequestError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The decoded path of a request target, which must be a plain path ("/", "/a/b.js?x"): the
// absolute form ("http://host/"), the asterisk form and anything else are refused.
function requestPath(target) {
  if (typeof target !== 'string' || !target.startsWith('/')) {
    throw new RequestError(400, 'The request target must be a path.');
  }
  const end = target.search(/[?#]/);
  const raw = end < 0 ? target : target.slice(0, end);
  let path;
  try {
    path = decodeURIComponent(raw);
  } catch {
    throw new RequestError(400, 'The path has a malformed percent escape.');
  }
  if (path.includes('\0')) throw new RequestError(400, 'The path has a zero byte.');
  return path;
}

function inside(folder, path) {
  return path === folder || path.startsWith(folder.endsWith(sep) ? folder : folder + sep);
}

// The real path of the file that a decoded path names under the folder of the first prefix it
// starts with, or null. "/x/" names x/index.html. Each folder is resolved to its real path at every request, so a
// folder built after the server started is served, and a link to a file outside is not.
async function fileFor(folders, path) {
  for (const { prefix, folder } of folders) {
    if (!path.startsWith(prefix)) continue;
    let relative = path.slice(prefix.length);
    if (relative === '' || relative.endsWith('/')) relative += 'index.html';
    const named = resolve(folder, '.' + sep + relative);
    if (!inside(folder, named)) return null;
    try {
      const [realFolder, realFile] = await Promise.all([realpath(folder), realpath(named)]);
      if (!inside(realFolder, realFile)) return null;
      if ((await stat(realFile)).isFile()) return realFile;
    } catch {
      // Not there, or a link to nothing.
    }
    return null;
  }
  return null;
}

function answerText(response, status, headers, text) {
  response.writeHead(status, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(text + '\n');
}

// Starts the server and resolves with it once it listens (port 0 picks a free port; the
// server's address() tells it). `isolated: false` leaves out the isolation headers, as a
// careless server would.
export function startServer({ port = 8080, host = '127.0.0.1', moduleFolder, pageFolder, isolated = true } = {}) {
  const folders = [
    { prefix: '/quenmoor/', folder: resolve(moduleFolder ?? defaultModuleFolder) },
    { prefix: '/', folder: resolve(pageFolder ?? defaultPageFolder) },
  ];
  const pageBuilt = () => existsSync(join(folders[1].folder, 'index.html'));

  async function handle(request, response) {
    const headers = isolated ? { ...isolationHeaders } : {};
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = requestPath(request.url);
    } catch (error) {
      if (!(error instanceof RequestError)) throw error;
      answerText(response, error.status, headers, error.message);
      return;
    }
    const file = await fileFor(folders, path);
    if (!file) {
      if ((path === '/' || path === '/index.html') && !pageBuilt()) {
        response.writeHead(200, { ...headers, 'Content-Type': contentTypes['.html'], 'Cache-Control': 'no-cache' });
        response.end(request.method === 'HEAD' ? undefined : unbuiltPage);
        return;
      }
      answerText(response, 404, headers, 'Not found');
      return;
    }
    headers['Content-Type'] = contentTypes[extname(file)] ?? 'application/octet-stream';
    headers['Cache-Control'] = 'no-cache';
    if (request.method === 'HEAD') {
      response.writeHead(200, headers).end();
      return;
    }
    const stream = createReadStream(file);
    stream.on('open', () => {
      response.writeHead(200, headers);
      stream.pipe(response);
    });
    stream.on('error', () => {
      if (response.headersSent) response.destroy();
      else answerText(response, 404, headers, 'Not found');
    });
    response.on('close', () => stream.destroy());
  }

  const server = createServer((request, response) => {
    handle(request, response).catch(() => {
      if (!response.headersSent) answerText(response, 500, {}, 'Internal error');
      else response.destroy();
    });
  });
  // What the parser refuses (a target too long, a malformed request line) ends that connection
  // with an answer where it still can; the server itself goes on.
  server.on('clientError', (error, socket) => {
    if (!socket.writable || error.code === 'ECONNRESET') {
      socket.destroy();
      return;
    }
    const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
    socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  });
  // CONNECT and protocol upgrades have events of their own, which would otherwise just drop the
  // connection.
  const refuse = (request, socket) => {
    socket.on('error', () => socket.destroy());
    socket.end('HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
  };
  server.on('connect', refuse);
  server.on('upgrade', refuse);
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolvePromise(server);
    });
  });
}

// The command line's settings, or { error } for the usage line.
export function parseArguments(argumentList) {
  const settings = { port: 8080, host: '127.0.0.1', moduleFolder: undefined, pageFolder: undefined };
  const names = { '--port': 'port', '--host': 'host', '--module': 'moduleFolder', '--page': 'pageFolder' };
  for (let index = 0; index < argumentList.length; index++) {
    const name = argumentList[index];
    if (name === '--help' || name === '-h') return { help: true };
    if (!(name in names)) return { error: `unknown argument "${name}"` };
    const value = argumentList[++index];
    if (value === undefined || value === '') return { error: `${name} needs a value` };
    if (name === '--port') {
      if (!/^\d{1,5}$/.test(value) || Number(value) > 65535) return { error: `--port takes 0 to 65535, not "${value}"` };
      settings.port = Number(value);
    } else {
      settings[names[name]] = value;
    }
  }
  return { settings };
}

async function main() {
  const parsed = parseArguments(process.argv.slice(2));
  if (parsed.help) {
    console.log(usage);
    return;
  }
  if (parsed.error) {
    console.error(`quenmoor server: ${parsed.error}\n${usage}`);
    process.exitCode = 2;
    return;
  }
  const { settings } = parsed;
  const moduleFolder = resolve(settings.moduleFolder ?? defaultModuleFolder);
  const pageFolder = resolve(settings.pageFolder ?? defaultPageFolder);
  if (!existsSync(join(moduleFolder, 'quenmoor.mjs'))) {
    console.error(`quenmoor server: warning: the engine's module is not in ${moduleFolder} (no quenmoor.mjs): ` +
        'build it with "make wasm", or name its folder with --module; until then the page says that the engine is missing');
  }
  if (!existsSync(join(pageFolder, 'index.html'))) {
    console.error(`quenmoor server: warning: the page has not been built into ${pageFolder}: ` +
        'build it with "make web", or name its folder with --page');
  }
  let server;
  try {
    server = await startServer({ ...settings, moduleFolder, pageFolder });
  } catch (error) {
    console.error(`quenmoor server: cannot listen on ${settings.host} port ${settings.port}: ${error.message}`);
    process.exitCode = 1;
    return;
  }
  const { port } = server.address();
  const shown = settings.host === '0.0.0.0' || settings.host === '::' ? 'localhost' : settings.host;
  console.log(`Quenmoor's analysis page: http://${shown.includes(':') ? `[${shown}]` : shown}:${port}/`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
