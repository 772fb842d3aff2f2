// Runs every scenario in one engine against the page in a folder, served here, or at an address:
// node run.mjs ENGINE FOLDER|URL [SCENARIO].
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
import { engines } from './engines.mjs';
import { Player, scenarios } from './scenarios.mjs';
import { serve } from './serve.mjs';

const [name, site, only] = process.argv.slice(2);
if (!engines[name] || !site) {
  console.error(`usage: node run.mjs ${Object.keys(engines).join('|')} FOLDER|URL [SCENARIO]`);
  process.exit(2);
}
const elsewhere = /^https?:\/\//.test(site);
const folder = elsewhere ? undefined : site;
const { server, url } = elsewhere ? { url: site } : await serve(folder);
const engine = await engines[name]();
let passed = 0, failed = 0, skipped = 0;
try {
  for (const [title, scenario] of Object.entries(scenarios)) {
    if (only && !title.includes(only)) continue;
    try {
      const skippedFor = await scenario(new Player(engine, url, folder));
      if (skippedFor) {
        ++skipped;
        console.log(`skip ${name}: ${title} (${skippedFor})`);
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
  server?.close();
}
console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''}`);
process.exit(failed === 0 ? 0 : 1);
