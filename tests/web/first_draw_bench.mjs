// The first WebGL draw of two browser builds side by side, taking turns: each round starts a fresh
// headless Chromium per build, times the first page ("cold": the browser's first WebGL context)
// and then a fresh page in a new context of the same browser ("warm"), as the browser test does.
// Prints one line a page and the ranges at the end. A benchmark, not a test: it asserts nothing.
//   node first_draw_bench.mjs SERVER_SCRIPT ROUNDS NAME=BUILD_DIR [NAME=BUILD_DIR ...]
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { firstDrawFigures, timeFirstDraw } from './first_draw.mjs';
import { startServer } from './page_server.mjs';

const [serverScript, roundsArg, ...builds] = process.argv.slice(2);
const rounds = Number(roundsArg) || 3;
const chromium = process.env.BLAZE_CHROMIUM || '/usr/bin/chromium';

async function firstDraw(context, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await timeFirstDraw(page);
  await page.goto(url);
  const figures = await firstDrawFigures(page);
  await page.close();
  return figures;
}

const servers = [];
for (const b of builds) {
  const [name, dir] = b.split('=');
  servers.push({ name, ...(await startServer(serverScript, dir)), cold: [], warm: [] });
}
try {
  for (let r = 0; r < rounds; ++r) {
    for (const s of servers) {
      const profile = mkdtempSync(join(tmpdir(), 'blazerun-bench-'));
      const browser = await puppeteer.launch({
        executablePath: chromium, headless: true, userDataDir: profile,
        args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
      });
      try {
        const cold = await firstDraw(browser.defaultBrowserContext(), s.url);
        const context = await browser.createBrowserContext();
        const warm = await firstDraw(context, s.url);
        s.cold.push(cold);
        s.warm.push(warm);
        console.log(`${s.name} round ${r + 1}: cold draw ${cold[0]} ms, shown ${cold[1]} ms; ` +
          `warm draw ${warm[0]} ms, shown ${warm[1]} ms; load ${loadavg()[0].toFixed(1)}`);
      } finally {
        await browser.close();
        rmSync(profile, { recursive: true, force: true });
      }
    }
  }
  const range = (v) => `${Math.min(...v)}–${Math.max(...v)}`;
  for (const s of servers)
    console.log(`${s.name}: cold draw ${range(s.cold.map((f) => f[0]))} ms, shown ${range(s.cold.map((f) => f[1]))} ms; ` +
      `warm draw ${range(s.warm.map((f) => f[0]))} ms, shown ${range(s.warm.map((f) => f[1]))} ms`);
} finally {
  for (const s of servers) s.child.kill();
}
