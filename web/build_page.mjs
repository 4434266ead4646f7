// Builds the analysis page into a folder (build/web/page unless one is named), which the
// server serves and which needs no network: the page's modules with chessground and chess.js
// bundled into analysis.js by esbuild, its styles with the board's into analysis.css, the
// HTML, and the licence notices of what the bundle holds. It prints what each library costs.
//
//     node web/build_page.mjs [output folder]      (make web runs it after npm ci)
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { build } from 'esbuild';

const web = fileURLToPath(new URL('.', import.meta.url));
const output = resolve(process.argv[2] ?? join(web, '..', 'build', 'web', 'page'));
const packages = join(web, 'node_modules');

mkdirSync(output, { recursive: true });
const result = await build({
  entryPoints: [join(web, 'page', 'analysis.js'), join(web, 'page', 'analysis.css')],
  bundle: true,
  format: 'esm',
  target: ['es2022'],
  minify: true,
  sourcemap: true,
  outdir: output,
  metafile: true,
  logLevel: 'warning',
  legalComments: 'eof',
});
copyFileSync(join(web, 'page', 'index.html'), join(output, 'index.html'));

// The licence notices: the engine's own, then each bundled package's licence file as published.
const licence = (name) => readFileSync(join(packages, name, 'LICENSE'), 'utf8').trim();
const version = (name) => JSON.parse(readFileSync(join(packages, name, 'package.json'), 'utf8')).version;
const rule = '-'.repeat(78);
writeFileSync(join(output, 'licenses.txt'), [
  'Licence notices of the Quenmoor analysis page',
  '',
  'The page and the Quenmoor engine are free software under the GNU General Public License,',
  'version 3 or later (the COPYING file of the engine\'s sources; the text is below, as chessground',
  'publishes it). The page bundles these libraries, whose notices follow:',
  '',
  `  chessground ${version('chessground')}  the board, its arrows and drag and drop; GPL-3.0-or-later`,
  '                     Its piece set, "cburnett", is by Colin M.L. Burnett, who published it',
  '                     under the GPL, the BSD licence and the GFDL; the page takes it under the',
  '                     GPL, with chessground.',
  `  chess.js ${version('chess.js')}        the rules: legal moves, SAN, FEN and PGN; BSD-2-Clause`,
  '',
  rule, `chess.js ${version('chess.js')}`, rule, licence('chess.js'), '',
  rule, `chessground ${version('chessground')}`, rule, licence('chessground'), '',
].join('\n'));

// What each library costs in the minified bundle, by the bytes its files put there.
const costs = new Map();
for (const [name, file] of Object.entries(result.metafile.outputs)) {
  if (name.endsWith('.map')) continue;
  for (const [input, { bytesInOutput }] of Object.entries(file.inputs)) {
    const owner = /node_modules\/((?:@[^/]+\/)?[^/]+)/.exec(input)?.[1] ?? 'the page';
    const key = `${owner} (${name.endsWith('.css') ? 'CSS' : 'JavaScript'})`;
    costs.set(key, (costs.get(key) ?? 0) + bytesInOutput);
  }
}
const kilobytes = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const outputs = Object.entries(result.metafile.outputs).filter(([name]) => !name.endsWith('.map'));
console.log(`Built the page in ${output}: ` +
    outputs.map(([name, { bytes }]) => `${name.split('/').at(-1)} ${kilobytes(bytes)}`).join(', '));
console.log(`  by library, minified: ${[...costs].sort((a, b) => b[1] - a[1]).map(([key, bytes]) => `${key} ${kilobytes(bytes)}`).join(', ')}`);
