// The module's exports and an engine's members at run time against what quenmoor.d.mts
// declares, read from the declarations by TypeScript's own parser: nothing declared is missing,
// and nothing undeclared is public. uses_every_member.mts checks the types the other way round.
//
//     QUENMOOR_MODULE=build/wasm/npm/quenmoor.mjs node --test web/tests/declarations.test.mjs
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import ts from 'typescript';

const repository = fileURLToPath(new URL('../..', import.meta.url));
const modulePath = resolve(process.env.QUENMOOR_MODULE ?? resolve(repository, 'build', 'wasm', 'npm', 'quenmoor.mjs'));
const declarations = resolve(repository, 'web', 'npm', 'quenmoor.d.mts');

// The names of the declared values (types have no run-time form) and of the Engine's members.
function declared() {
  const program = ts.createProgram([declarations], { strict: true, noEmit: true, types: [] });
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(declarations);
  const exports = checker.getExportsOfModule(checker.getSymbolAtLocation(source));
  const values = exports.filter((symbol) => symbol.flags & ts.SymbolFlags.Value).map((symbol) => symbol.name);
  const engine = exports.find((symbol) => symbol.name === 'Engine');
  const members = checker.getDeclaredTypeOfSymbol(engine).getProperties().map((symbol) => symbol.name);
  return { values: values.sort(), members: members.sort() };
}

// The public members of an object: its own and its prototypes' up to Object's.
function publicMembers(object) {
  const names = new Set(Object.keys(object));
  for (let prototype = Object.getPrototypeOf(object); prototype && prototype !== Object.prototype;
    prototype = Object.getPrototypeOf(prototype)) {
    for (const name of Object.getOwnPropertyNames(prototype)) if (name !== 'constructor') names.add(name);
  }
  return [...names].sort();
}

test('the exports and an engine\'s members are the declared ones', async () => {
  const { values, members } = declared();
  assert.deepEqual(values, ['createEngine', 'isolationMessage']);
  assert.ok(members.includes('terminate'), members.join(' '));
  const module = await import(pathToFileURL(modulePath).href);
  assert.deepEqual(Object.keys(module).sort(), values);
  const engine = await module.createEngine();
  try {
    assert.deepEqual(publicMembers(engine), members);
    assert.equal(typeof module.createEngine, 'function');
    assert.equal(typeof module.isolationMessage, 'string');
    for (const name of members) {
      const kind = name === 'failed' ? 'boolean' : 'function';
      assert.equal(typeof engine[name], kind, name);
    }
  } finally {
    await engine.terminate();
  }
});
