// A small static server for the analysis page, without dependencies:
//
//     node web/server.mjs [--port 8080] [--host 127.0.0.1] [--module build/wasm/npm]
//
// It serves web/page at / and the engine's module (the npm package's folder, which `make wasm`
// builds) at /quenmoor/. Every answer carries the two headers that make the page cross-origin
// isolated, without which a browser gives it no SharedArrayBuffer and so the engine no
// threads, and the .wasm goes out as application/wasm, which a browser compiles as it arrives.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.md': 'text/plain; charset=utf-8',
  '.bin': 'application/octet-stream',
};

export const isolationHeaders = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// The file that a request path names under one of the folders, or null. A path that climbs
// out of its folder, or names a folder, names nothing.
function fileFor(folders, requestPath) {
  let path;
  try {
    path = decodeURIComponent(requestPath);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  for (const [prefix, folder] of folders) {
    if (!path.startsWith(prefix)) continue;
    let relative = path.slice(prefix.length);
    if (relative === '' || relative.endsWith('/')) relative += 'index.html';
    const file = resolve(folder, '.' + sep + relative);
    if (file !== folder && !file.startsWith(folder + sep)) return null;
    try {
      if (statSync(file).isFile()) return file;
    } catch {
      // Not there: try the next folder.
    }
  }
  return null;
}

// Starts the server and resolves with it once it listens (port 0 picks a free port; the
// server's address() tells it). `isolated: false` leaves out the isolation headers, as a
// careless server would.
export function startServer({ port = 8080, host = '127.0.0.1', moduleFolder, isolated = true } = {}) {
  const folders = [
    ['/quenmoor/', resolve(moduleFolder ?? join(here, '..', 'build', 'wasm', 'npm'))],
    ['/', resolve(here, 'page')],
  ];
  const server = createServer((request, response) => {
    const headers = isolated ? { ...isolationHeaders } : {};
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = fileFor(folders, new URL(request.url, 'http://localhost').pathname);
    if (!file) {
      response.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
      response.end('Not found\n');
      return;
    }
    headers['Content-Type'] = contentTypes[extname(file)] ?? 'application/octet-stream';
    headers['Cache-Control'] = 'no-cache';
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolvePromise(server);
    });
  });
}

function option(name, fallback) {
  const index = process.argv.indexOf(name);
  return index > 0 && index + 1 < process.argv.length ? process.argv[index + 1] : fallback;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const port = Number(option('--port', '8080'));
  const host = option('--host', '127.0.0.1');
  const server = await startServer({ port, host, moduleFolder: option('--module', undefined) });
  const { port: listening } = server.address();
  console.log(`Quenmoor's analysis page: http://${host === '0.0.0.0' ? 'localhost' : host}:${listening}/`);
}
