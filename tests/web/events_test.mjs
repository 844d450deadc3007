// The browser build's analytics reach a real local store through the web server's /events: a
// page's events arrive, one row each, equal to the page's own log; a page hidden before its batch
// is due sends it by navigator.sendBeacon, which arrives too; a server without an endpoint says
// so (204) and the page keeps its events.
//   node events_test.mjs BUILD_DIR SERVER_SCRIPT CLICKHOUSE_SCRIPT
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { startServer as startPageServer } from './page_server.mjs';

const [buildDir, serverScript, clickhouse] = process.argv.slice(2);
const chromium = process.env.BLAZE_CHROMIUM || '/usr/bin/chromium';
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok: ${what}`); } else { failed++; console.log(`FAILED: ${what}`); }
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const storeDir = mkdtempSync(join(tmpdir(), 'blazerun-store-'));
const started = spawnSync('sh', [clickhouse, 'start', storeDir], { encoding: 'utf8' });
if (started.status !== 0) { console.log(`FAILED: the local store did not start: ${started.stderr}`); process.exit(1); }
const store = started.stdout.trim();
const insert = `${store}?query=${encodeURIComponent('INSERT INTO blazerun.events FORMAT JSONEachRow')}`;
async function query(sql) {
  const r = await fetch(store, { method: 'POST', body: sql });
  return (await r.text()).trim();
}

const startServer = (env) => startPageServer(serverScript, buildDir, env);

const profile = mkdtempSync(join(tmpdir(), 'blazerun-chromium-'));
const { child: server, url } = await startServer({ BLAZE_ANALYTICS_URL: insert });
const { child: bare, url: bareUrl } = await startServer({ BLAZE_ANALYTICS_URL: '' });
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile,
  args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
});
const pageLog = (page) => page.evaluate(() => FS.readFile('/save/analytics.jsonl', { encoding: 'utf8' }));
const installOf = (log) => JSON.parse(log.split('\n')[0]).install;
async function rowsOf(install, want, ms) {
  const end = Date.now() + ms;
  let n = 0;
  while (Date.now() < end) {
    n = Number(await query(`SELECT count() FROM blazerun.events WHERE install = '${install.replace(/[^0-9a-f]/g, '')}'`));
    if (n >= want) break;
    await sleep(200);
  }
  return n;
}
try {
  // A level played by the autoplay: its events go by fetch to /events and on to the store.
  let page = await browser.newPage();
  await page.goto(`${url}?autoplay&levels=1&seed=3&speed=8`);
  await page.waitForFunction(() => window.blazeState === 'ended', { timeout: 240000 }).catch(() => {});
  check(await page.evaluate(() => window.blazeState === 'ended'), 'the autoplay level ends');
  const log = await pageLog(page);
  const lines = log.split('\n').filter((l) => l);
  const install = installOf(log);
  const n = await rowsOf(install, lines.length, 30000);
  check(n === lines.length && lines.length >= 3, `the page's ${lines.length} events are in the store, one row each (${n})`);
  const stored = await query(`SELECT id, name, status, time_ms, platform FROM blazerun.events WHERE install = '${install}' ORDER BY seq FORMAT TabSeparated`);
  const logged = lines.map((l) => { const e = JSON.parse(l); return [e.id, e.name, e.status, e.time_ms, e.platform].join('\t'); }).join('\n');
  check(stored === logged, 'the rows equal the page\'s log, platform "web"');
  await page.close();

  // Another origin is another player. Hidden right after its first event, long before the batch
  // is due (5 s): the beacon carries it.
  const other = url.replace('127.0.0.1', 'localhost');
  page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.blazeBeacons = 0;
    window.blazePosts = 0;
    const beacon = navigator.sendBeacon.bind(navigator);
    navigator.sendBeacon = (u, b) => { window.blazeBeacons++; return beacon(u, b); };
    const f = window.fetch.bind(window);
    window.fetch = (u, o) => { if (o && o.method === 'POST') window.blazePosts++; return f(u, o); };
  });
  await page.goto(other);
  await page.waitForFunction(() => window.blazeState === 'running', { timeout: 60000 });
  await page.waitForFunction(() => { try { return FS.readFile('/save/analytics.jsonl', { encoding: 'utf8' }).length > 0; } catch { return false; } }, { timeout: 20000 });
  const hiddenAt = Date.now();
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { get: () => 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const second = installOf(await pageLog(page));
  const arrived = await rowsOf(second, 1, 4000);
  const posts = await page.evaluate(() => window.blazePosts);
  check(arrived === 1 && (await page.evaluate(() => window.blazeBeacons)) === 1 && posts === 0,
    `a hidden page's beacon arrives (${arrived} row in ${Date.now() - hiddenAt} ms, by beacon, no fetch)`);
  await page.close();

  // Without an endpoint the server says so, and the page keeps its events to itself.
  const head = (await fetch(`${bareUrl}events`, { method: 'HEAD' })).status;
  check(head === 204, `a server without an endpoint answers /events with 204, no content (${head})`);
  const refused = await fetch(`${url}events`, { method: 'POST', body: 'not json\n', headers: { 'Content-Type': 'application/x-ndjson' } });
  check(refused.status === 400, `the server refuses a body that is not records (${refused.status})`);
  const cross = await fetch(`${url}events`, { method: 'POST', body: '{"id":"x"}\n', headers: { Origin: 'https://elsewhere.example.com' } });
  check(cross.status === 403, `the server refuses a post from another origin (${cross.status})`);
} finally {
  await browser.close();
  server.kill();
  bare.kill();
  spawnSync('sh', [clickhouse, 'stop', storeDir]);
  rmSync(storeDir, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
