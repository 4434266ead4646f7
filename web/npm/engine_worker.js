'use strict';
// The worker that one engine lives in, started by quenmoor.mjs: a Node.js worker thread or a
// browser's dedicated worker (a classic script in both). It loads the WebAssembly module, whose
// main runtime thread it is, creates the engine and passes messages both ways:
//
//   from the owner                           to the owner
//   { type: 'send', text }                   { type: 'ready' } once the engine runs
//   { type: 'addFile', id, name, bytes }     { type: 'line', stream, line, failed }
//   { type: 'end' }                          { type: 'fileAdded', id, path } or
//                                            { type: 'fileRefused', id, message }
//                                            { type: 'ended' } once the engine has stopped
//                                            { type: 'startFailed', message }
//
// This thread never waits for the engine (see web/module/quenmoor_module.cpp), so a "stop"
// reaches the engine's command thread while a search runs, at once.

// The folder in the engine's file system where the owner's files go, in memory.
const memoryFolder = '/memory';

const inNode = typeof process === 'object' && typeof process.versions === 'object' &&
    typeof process.versions.node === 'string' && typeof importScripts !== 'function';

let post;
let listen;
let loadModule;
if (inNode) {
  const { parentPort } = require('worker_threads');
  const path = require('path');
  post = (message) => parentPort.postMessage(message);
  listen = (handler) => parentPort.on('message', handler);
  // The .wasm is read here: this emscripten's loader would fetch() it by its file name, which
  // Node's fetch refuses.
  loadModule = (settings) => require('./quenmoor_module.js')({
    ...settings,
    wasmBinary: require('fs').readFileSync(path.join(__dirname, 'quenmoor_module.wasm')),
  });
} else {
  const moduleUrl = new URL('quenmoor_module.js', self.location.href).href;
  importScripts(moduleUrl);
  post = (message) => self.postMessage(message);
  listen = (handler) => { self.onmessage = (event) => handler(event.data); };
  // The engine's threads load the module's script by this address: from inside a worker the
  // loader cannot tell it by itself.
  loadModule = (settings) => self.createQuenmoorModule({ ...settings, mainScriptUrlOrBlob: moduleUrl });
}

// In Node the engine sees the disk, as the program does: every folder at the top of the disk is
// mounted over the engine's own file system (the engine keeps its /dev and /proc), and the
// working folder is the process's. A "Book File" or a log then names a file on the disk.
function mirrorDisk(FS) {
  const fs = require('fs');
  const keep = new Set(['dev', 'proc', memoryFolder.slice(1)]);
  for (const name of fs.readdirSync('/')) {
    if (keep.has(name)) continue;
    const folder = '/' + name;
    try {
      if (!fs.statSync(folder).isDirectory()) continue;
      if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
      FS.mount(FS.filesystems.NODEFS, { root: folder }, folder);
    } catch (error) {
      // A folder this process may not read stays the engine's own, empty.
    }
  }
  try {
    FS.chdir(process.cwd());
  } catch (error) {
    // The working folder is out of reach (it was removed): the engine's stays "/".
  }
}

// A line starts as a copy in the module's memory, which is freed once read.
let runtime = null;
let engine = 0;
let failed = false;
const outputStream = 0;
const errorStream = 1;

function receiveLine(stream, pointer, length) {
  const line = runtime.UTF8ToString(pointer, length);
  runtime._free(pointer);
  // The engine turns failed before it writes the message that says why.
  if (!failed && stream === errorStream && engine) failed = runtime._quenmoorFailed(engine) !== 0;
  post({ type: 'line', stream: stream === outputStream ? 'output' : 'error', line, failed });
}

// Zero-terminated UTF-8 text in the module's memory, which the caller frees. The C interface
// reads text up to its first zero character, so a zero inside the text, which the engine would
// read as part of a word on its standard input, arrives as U+FFFD: the word stays one unknown
// word. A lone surrogate, which has no UTF-8 form, becomes U+FFFD as well, as Node's own
// encoder makes it on the way to a program's standard input.
const notText = /\0|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

function copyText(text) {
  const safe = text.replace(notText, '\uFFFD');
  const size = runtime.lengthBytesUTF8(safe) + 1;
  const pointer = runtime._malloc(size);
  if (pointer) runtime.stringToUTF8(safe, pointer, size);
  return pointer;
}

function addFile({ id, name, bytes }) {
  try {
    runtime.FS.mkdirTree(memoryFolder);
    const path = memoryFolder + '/' + name;
    runtime.FS.writeFile(path, bytes);
    post({ type: 'fileAdded', id, path });
  } catch (error) {
    post({ type: 'fileRefused', id, message: String(error && error.message || error) });
  }
}

// Messages that come before the module is ready wait for it, in order.
const waiting = [];
let ending = false;

function handle(message) {
  if (!runtime) {
    waiting.push(message);
    return;
  }
  switch (message.type) {
    case 'send': {
      if (!engine || ending) return;
      const pointer = copyText(String(message.text));
      if (!pointer) return;
      runtime._quenmoorSend(engine, pointer);
      runtime._free(pointer);
      return;
    }
    case 'addFile':
      addFile(message);
      return;
    case 'end':
      if (ending) return;
      ending = true;
      if (engine) runtime._quenmoorWebDestroy(engine);
      else post({ type: 'ended' });
      return;
  }
}

listen(handle);

loadModule({
  receiveLine,
  engineEnded: () => post({ type: 'ended' }),
  // The engine writes nothing on the process's own streams; the loader's own complaints go to
  // the console.
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
}).then((loaded) => {
  runtime = loaded;
  if (inNode) mirrorDisk(runtime.FS);
  engine = runtime._quenmoorWebCreate();
  if (!engine) {
    post({ type: 'startFailed', message: 'the engine could not start: no memory or thread for it' });
    return;
  }
  post({ type: 'ready' });
  for (const message of waiting.splice(0)) handle(message);
}, (error) => {
  post({ type: 'startFailed', message: String(error && error.message || error) });
});
