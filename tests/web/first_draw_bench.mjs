// The first WebGL draw of two browser builds side by side, taking turns: each round starts a fresh
// headless Chromium per build, times the first page ("cold": the browser's first WebGL context)
// and then a fresh page in a new context of the same browser ("warm"), as the browser test does,
// and once that page has saved, a second page in its context ("returning": a player whose save
// the game opens).
// Prints one line a page and the ranges (with the median) at the end. A benchmark, not a test: it asserts nothing.
// "floor" in place of a build takes its turn with a page that only makes a WebGL2 context and
// draws: what the browser's own start costs any page, the least a build's first draw can take.
//   node first_draw_bench.mjs SERVER_SCRIPT ROUNDS [floor] NAME=BUILD_DIR [NAME=BUILD_DIR ...]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { firstDrawFigures, timeFirstDraw } from './first_draw.mjs';
import { startServer } from './page_server.mjs';

const [serverScript, roundsArg, ...builds] = process.argv.slice(2);
const rounds = Number(roundsArg) || 3;
const chromium = process.env.BLAZE_CHROMIUM || '/usr/bin/chromium';

// keepFor: how long the page lives on after its first frame (long enough for its save to be kept).
async function firstDraw(context, url, keepFor = 0) {
  const page = await context.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await timeFirstDraw(page);
  await page.goto(url);
  const figures = await firstDrawFigures(page);
  if (keepFor) await new Promise((resolve) => setTimeout(resolve, keepFor));
  await page.close();
  return figures;
}

const floorPage = '<!doctype html><canvas id="c" width="390" height="844"></canvas><script>\n' +
  "const gl = document.getElementById('c').getContext('webgl2');\n" +
  'gl.clearColor(0.1, 0.1, 0.2, 1); gl.clear(gl.COLOR_BUFFER_BIT); gl.drawArrays(gl.TRIANGLES, 0, 0);\n</script>\n';
const temporary = [];
const servers = [];
for (const b of builds) {
  let [name, dir] = b.split('=');
  if (b === 'floor') {
    dir = mkdtempSync(join(tmpdir(), 'blazerun-floor-'));
    writeFileSync(join(dir, 'index.html'), floorPage);
    temporary.push(dir);
  }
  servers.push({ name, ...(await startServer(serverScript, dir)), cold: [], warm: [], back: [] });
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
        const warm = await firstDraw(context, s.url, 2000);
        const back = await firstDraw(context, s.url);
        s.cold.push(cold);
        s.warm.push(warm);
        s.back.push(back);
        console.log(`${s.name} round ${r + 1}: cold draw ${cold[0]} ms, shown ${cold[1]} ms; ` +
          `warm draw ${warm[0]} ms, shown ${warm[1]} ms; returning draw ${back[0]} ms, shown ${back[1]} ms; ` +
          `load ${loadavg()[0].toFixed(1)}`);
      } finally {
        await browser.close();
        rmSync(profile, { recursive: true, force: true });
      }
    }
  }
  const range = (v) => {
    const sorted = [...v].sort((a, b) => a - b);
    return `${sorted[0]}–${sorted[sorted.length - 1]} (median ${sorted[sorted.length >> 1]})`;
  };
  for (const s of servers)
    console.log(`${s.name}: cold draw ${range(s.cold.map((f) => f[0]))} ms, shown ${range(s.cold.map((f) => f[1]))} ms; ` +
      `warm draw ${range(s.warm.map((f) => f[0]))} ms, shown ${range(s.warm.map((f) => f[1]))} ms; ` +
      `returning draw ${range(s.back.map((f) => f[0]))} ms, shown ${range(s.back.map((f) => f[1]))} ms`);
} finally {
  for (const s of servers) s.child.kill();
  for (const dir of temporary) rmSync(dir, { recursive: true, force: true });
}
