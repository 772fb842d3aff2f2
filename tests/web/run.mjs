// Runs every scenario in one engine against the page in a folder: node run.mjs ENGINE FOLDER.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
import { engines } from './engines.mjs';
import { Player, scenarios } from './scenarios.mjs';
import { serve } from './serve.mjs';

const [name, folder, only] = process.argv.slice(2);
if (!engines[name] || !folder) {
  console.error(`usage: node run.mjs ${Object.keys(engines).join('|')} FOLDER [SCENARIO]`);
  process.exit(2);
}
const { server, url } = await serve(folder);
const engine = await engines[name]();
let passed = 0, failed = 0, skipped = 0;
try {
  for (const [title, scenario] of Object.entries(scenarios)) {
    if (only && !title.includes(only)) continue;
    try {
      const outcome = await scenario(new Player(engine, url, folder));
      if (outcome === 'skipped') {
        ++skipped;
        console.log(`skip ${name}: ${title} (not offered by this engine's automation)`);
      } else {
        ++passed;
        console.log(`ok   ${name}: ${title}`);
      }
    } catch (error) {
      ++failed;
      console.log(`FAIL ${name}: ${title}\n     ${error.message.split('\n').slice(0, 6).join('\n     ')}\n     ${error.stack.split('\n').find((l) => l.includes('scenarios.mjs'))?.trim()}`);
    }
  }
} finally {
  await engine.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''}`);
process.exit(failed === 0 ? 0 : 1);
