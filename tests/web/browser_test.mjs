// The browser build in headless Chromium on a phone's screen (390 x 844 CSS pixels at pixel
// ratio 3, touch): terms and title by taps, hold and drag moving the character, a level played
// to its end panel by the autoplay the address asks for, progress and terms kept over a reload,
// the manifest and the service worker served and a second load working offline, and the pages
// for refused storage and a missing WebGL2. No error may reach the console. The server sends
// the page's files alone (the build's own files answer 404), compressed and with validators; the
// first visit's bytes on the wire are counted by a relay between the browser and the server, and
// the first WebGL draw and the frame intervals on the phone's screen are printed as figures. Both plays are
// recorded (?record): the touch play's file comes down by the page's own control, the autoplay's
// from its link, and each is played back by the node build (the same WebAssembly: exactly) and by
// the native build (the same header; exact until their floating-point maths parts).
//   node browser_test.mjs BUILD_DIR SERVER_SCRIPT NODE_BLAZERUN_JS NATIVE_BLAZERUN
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { firstDrawFigures, timeFirstDraw } from './first_draw.mjs';
import { startServer as startPageServer } from './page_server.mjs';

const [buildDir, serverScript, nodeBlazerun, nativeBlazerun] = process.argv.slice(2);
const chromium = process.env.BLAZE_CHROMIUM || '/usr/bin/chromium';
let passed = 0, failed = 0;
const errors = [];

function check(ok, what) {
  if (ok) { passed++; console.log(`ok: ${what}`); } else { failed++; console.log(`FAILED: ${what}`); }
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const startServer = () => startPageServer(serverScript, buildDir);

// A relay in front of the server that counts the bytes coming back: what crossed the wire.
async function startRelay(target) {
  const port = Number(new URL(target).port);
  const relay = { down: 0 };
  const server = createServer((client) => {
    const upstream = connect(port, '127.0.0.1');
    client.on('data', (d) => upstream.write(d));
    upstream.on('data', (d) => { relay.down += d.length; client.write(d); });
    for (const [a, b] of [[client, upstream], [upstream, client]]) {
      a.on('close', () => b.destroy());
      a.on('error', () => b.destroy());
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  relay.url = `http://127.0.0.1:${server.address().port}/`;
  relay.close = () => server.close();
  return relay;
}

// One request straight to the server: status, headers and body length.
function request(url, headers = {}) {
  return new Promise((resolve, reject) => {
    get(url, { headers }, (res) => {
      let size = 0;
      res.on('data', (d) => { size += d.length; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, size }));
    }).on('error', reject);
  });
}

// The server: the page's files and nothing else of the build folder, compressed as asked, and a
// copy the browser holds confirmed without a download.
async function checkServer(url) {
  const refused = ['CMakeCache.txt', 'Makefile', 'cmake_install.cmake', 'CMakeFiles/', 'libblaze_game.a',
    'blazerun.wasm.gz', 'font/DejaVuSans-Bold.ttf', '../CMakeLists.txt', '%2e%2e/CMakeLists.txt']
    .filter((f) => !/^[\w.]+$/.test(f) || existsSync(join(buildDir, f)) || f.endsWith('.gz'));
  const answers = await Promise.all(refused.map((f) => request(url + f)));
  check(answers.every((a) => a.status === 404),
    `the server refuses the build's own files (${refused.map((f, i) => `${f} ${answers[i].status}`).join(', ')})`);
  const plain = await request(url + 'blazerun.wasm');
  const br = await request(url + 'blazerun.wasm', { 'Accept-Encoding': 'gzip, deflate, br' });
  const gz = await request(url + 'blazerun.js', { 'Accept-Encoding': 'gzip' });
  check(plain.status === 200 && plain.headers['content-type'] === 'application/wasm' && !plain.headers['content-encoding'] &&
    br.headers['content-encoding'] === 'br' && gz.headers['content-encoding'] === 'gzip' && br.size < plain.size / 2 &&
    /Accept-Encoding/i.test(br.headers.vary || ''),
  `it sends the wasm as application/wasm, brotli or gzip as asked (${plain.size} bytes plain, ${br.size} brotli)`);
  const again = await request(url + 'blazerun.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': br.headers.etag });
  const other = await request(url + 'blazerun.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': plain.headers.etag });
  check(br.headers.etag && again.status === 304 && again.size === 0 && other.status === 200,
    `a copy held is confirmed by its validator (${again.status}), another encoding's is not (${other.status})`);
  // The download's budget, gzipped as a browser without brotli takes it: it grew past it once
  // unseen, a few kilobytes a change.
  const sizes = await Promise.all(['blazerun.wasm', 'blazerun.js', 'blazerun.data'].map((f) => request(url + f, { 'Accept-Encoding': 'gzip' })));
  const total = sizes.reduce((sum, r) => sum + r.size, 0);
  check(sizes.every((r) => r.headers['content-encoding'] === 'gzip') && total <= 500 * 1000,
    `the game's download is within 500 KB gzipped (${sizes.map((r) => r.size).join(' + ')} = ${total} bytes)`);
}

async function phonePage(context, name) {
  const page = await context.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`${name}: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`${name}: ${e.message}`));
  return page;
}

// Counts the browser's PBKDF2 derivations of the page's documents (window.blazeDerivations).
async function countDerivations(page) {
  await page.evaluateOnNewDocument(() => {
    const derive = crypto.subtle.deriveBits.bind(crypto.subtle);
    window.blazeDerivations = [];
    crypto.subtle.deriveBits = (algorithm, ...rest) => {
      window.blazeDerivations.push(`${algorithm.name} ${algorithm.hash} ${algorithm.iterations}`);
      return derive(algorithm, ...rest);
    };
  });
}

async function waitRunning(page, ms = 60000) {
  await page.waitForFunction(() => window.blazeState, { timeout: ms });
  return page.evaluate(() => window.blazeState);
}
const probe = (page) => page.evaluate(() => JSON.parse(UTF8ToString(Module._blaze_probe())));
async function until(page, pred, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const s = await probe(page);
    if (pred(s)) return s;
    if (Date.now() > end) return s;
    await sleep(100);
  }
}

// Touches through CDP, in CSS pixels, as a finger would.
// One session per page: a touch's start and its moves must come through the same one.
const sessions = new WeakMap();
async function touch(page, type, points) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  await sessions.get(page).send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
}
async function tap(page, x, y) {
  await touch(page, 'touchStart', [[x, y]]);
  await sleep(80);
  await touch(page, 'touchEnd', []);
  await sleep(150);
}

// A recording played back by the node build or the native one: exit code, output, errors.
function replay(build, file) {
  const [cmd, args] = build === 'node' ? [process.execPath, [nodeBlazerun]] : [nativeBlazerun, []];
  const r = spawnSync(cmd, [...args, '--replay', file], { encoding: 'utf8', timeout: 120000 });
  return { code: r.status, out: r.stdout || '', err: r.stderr || '' };
}
const header = (text, key) => (new RegExp(`^${key} (.*)$`, 'm').exec(text) || [])[1];
const endCount = (text) => Number((/^end (\d+)$/m.exec(text) || [])[1]);
const recordingName = /^blazerun-\d{8}-\d{6}\.replay$/;

// The browser's recording against the node build (which must replay it exactly, as `lines`
// promise) and the native one (which must take its header and go the same way until, perhaps,
// its floating-point maths parts from the WebAssembly's at a frame it names).
function checkReplays(what, file, frames, lines) {
  const n = replay('node', file);
  check(n.code === 0 && n.err.includes(`replayed ${frames} frames`) && lines.every((l) => n.out.includes(l)),
    `the node build replays the ${what} exactly (${n.code}: ${(n.out + n.err).trim().split('\n').pop()})`);
  const d = replay('native', file);
  const parted = /went another way at frame (\d+)/.exec(d.err);
  const exact = d.code === 0 && d.err.includes(`replayed ${frames} frames`) && lines.every((l) => d.out.includes(l));
  check(exact || (d.code === 4 && parted), `the native build takes the ${what} and ${exact ? 'replays it exactly' :
    parted ? `goes the same way until frame ${parted[1]}` : 'fails: ' + (d.out + d.err).trim()}`);
}

const { child: server, url: serverUrl } = await startServer();
const relay = await startRelay(serverUrl);
const url = relay.url;
const profile = mkdtempSync(join(tmpdir(), 'blazerun-chromium-'));
const downloads = mkdtempSync(join(tmpdir(), 'blazerun-downloads-'));
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile,
  args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
});
try {
  const context = browser.defaultBrowserContext();
  await (await browser.target().createCDPSession()).send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await checkServer(serverUrl);
  let page = await phonePage(context, 'play');
  await timeFirstDraw(page);
  await countDerivations(page);

  // A fresh page, recorded: the terms over the title.
  const t0 = Date.now();
  await page.goto(`${url}?record`);
  check((await waitRunning(page)) === 'running', 'the game starts');
  const [firstDraw, firstShown] = await firstDrawFigures(page);
  console.log(`figure: first WebGL draw ${firstDraw} ms after navigation, first frame shown at ${firstShown} ms ` +
    `(${Date.now() - t0} ms wall; the browser's first WebGL context)`);
  // The first visit: the page, its files and the service worker's copy of them.
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  await sleep(1500);
  console.log(`figure: first visit ${(relay.down / 1024).toFixed(0)} KB on the wire`);
  check(relay.down < 600 * 1024, `the first visit sends the build compressed, and once (${relay.down} bytes)`);
  // Frame intervals on the phone's screen (DPR 3) while the terms and the title show.
  const frames = await page.evaluate(() => new Promise((resolve) => {
    const t = [];
    let last = 0;
    function step(now) {
      if (last) t.push(now - last);
      last = now;
      if (t.length < 300) requestAnimationFrame(step); else resolve(t);
    }
    requestAnimationFrame(step);
  }));
  frames.sort((a, b) => a - b);
  const buffer = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.blazeScale || 1, Module.blazeScaleChanges || 0]);
  console.log(`figure: frame intervals p50 ${frames[150].toFixed(1)} ms, p95 ${frames[285].toFixed(1)} ms over ` +
    `${frames.length} frames; drawing buffer ${buffer[0]} x ${buffer[1]} (${buffer[2]}x CSS, ${buffer[3]} changes)`);
  check(buffer[0] >= 390 && buffer[0] <= 780 && buffer[1] >= 844 && buffer[1] <= 1688,
    `the drawing buffer stays between 1x and 2x the CSS size (${buffer[0]} x ${buffer[1]})`);
  // The new sealed file's first commit waited for the browser's PBKDF2 instead of deriving the
  // key on a frame.
  const firstKeys = await page.evaluate(() => [window.blazeDerivations.length, Module.blazeKeysTaken]);
  check(firstKeys[0] === 1 && firstKeys[1] === 1,
    `a new player's sealed file takes its key from the browser (${firstKeys[0]} derived, ${firstKeys[1]} taken)`);
  let s = await until(page, (v) => v.frame > 5);
  check(s.terms && s.title, 'the terms show over the title');

  // Accept lies low in the middle of the terms panel.
  await tap(page, 195, 523);
  s = await until(page, (v) => !v.terms);
  check(!s.terms && s.title, 'a tap on accept takes the terms away; the title stays');
  await tap(page, 195, 650);
  s = await until(page, (v) => !v.title);
  check(!s.title, 'a tap on the title starts the level');

  // Hold to run, drag to steer; a second finger changes nothing.
  await touch(page, 'touchStart', [[195, 700]]);
  s = await until(page, (v) => v.control, 10000);
  const x0 = s.x;
  for (let i = 1; i <= 10; ++i) {
    await touch(page, 'touchMove', [[195 + i * 12, 700]]);
    await sleep(60);
  }
  await touch(page, 'touchMove', [[315, 700], [60, 300]]);
  s = await until(page, (v) => Math.abs(v.x - x0) > 0.5, 10000);
  check(s.control && s.x > x0 + 0.5, `holding and dragging right moves the character right (x ${x0.toFixed(2)} -> ${s.x.toFixed(2)})`);
  await touch(page, 'touchEnd', []);

  // A tap on the small control in the corner ends the recording and downloads it; the run goes on.
  const control = await page.evaluate(() => {
    const r = document.getElementById('rec').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width, h: r.height, right: innerWidth - r.right };
  });
  check(control.h > 0 && control.h < 40 && control.w < 160 && control.y < 40 && control.right < 20,
    `a recorded page shows a small control in its top corner (${Math.round(control.w)} x ${Math.round(control.h)})`);
  await tap(page, control.x, control.y);
  let file;
  for (let end = Date.now() + 15000; !file && Date.now() < end; await sleep(100))
    file = readdirSync(downloads).find((f) => recordingName.test(f));
  check(file !== undefined, `the tap downloads the recording (${file})`);
  const saved = await probe(page);
  s = await until(page, (v) => v.frame > saved.frame + 30);
  check(saved.recorded > 0 && s.recorded === saved.recorded && s.frame > saved.frame,
    `the recording ended there (${saved.recorded} frames) and the run goes on (frame ${s.frame})`);
  check(await page.evaluate(() => getComputedStyle(document.getElementById('rec-save')).display === 'none' &&
    getComputedStyle(document.getElementById('rec-file')).display !== 'none'), 'the control turns into the download link');
  if (file) {
    const text = readFileSync(join(downloads, file), 'utf8');
    check(endCount(text) === saved.recorded, `the file holds the recorded frames (${endCount(text)})`);
    // The same sources make the same header on the desktop: a native recording of no level.
    const own = join(downloads, 'native.replay');
    spawnSync(nativeBlazerun, ['--headless', '--levels', '0', '--save-dir', join(downloads, 'native-save'), '--record', own]);
    const nativeText = readFileSync(own, 'utf8');
    check(['game-version', 'level-data'].every((k) => header(text, k) && header(text, k) === header(nativeText, k)),
      `the header's game version and level data digest are the desktop's (${header(text, 'game-version')}, ${header(text, 'level-data')})`);
    checkReplays('touch play', join(downloads, file), saved.recorded, []);
  }

  // The autoplay mode plays a level to its end panel and prints the per-level line.
  const lines = [];
  await page.close();  // one tab at a time keeps the save folder (the second-tab case is below)
  page = await phonePage(context, 'autoplay');
  await countDerivations(page);
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(`${url}?autoplay&levels=1&seed=3&speed=8&record`);
  check((await waitRunning(page)) === 'running', 'the autoplay page starts');
  await page.waitForFunction(() => window.blazeState === 'ended', { timeout: 240000 }).catch(() => {});
  console.log(`autoplay printed: ${lines.filter((l) => /^(level|summary)/.test(l)).join(' | ')}`);
  const levelLine = lines.find((l) => /^level \d+: (complete|fail), power \d+ at the goal, boss hp -?\d+, [\d.]+ s, \d+ knock-backs$/.test(l));
  check(levelLine !== undefined, `autoplay prints the per-level line (${levelLine})`);
  check(lines.some((l) => /^summary: 1 levels played/.test(l)), 'autoplay prints the summary');
  const afterLevel = await probe(page);
  // The run's end offers its recording by the link: no download without a tap.
  const link = await page.evaluate(async () => {
    const a = document.getElementById('rec-file');
    return { shown: getComputedStyle(a).display !== 'none', name: a.download, text: a.href ? await (await fetch(a.href)).text() : '' };
  });
  check(link.shown && recordingName.test(link.name) && endCount(link.text) === afterLevel.recorded && afterLevel.recorded > 0,
    `the run's end offers its recording (${link.name}, ${afterLevel.recorded} frames)`);
  if (link.text) {
    const file = join(downloads, 'autoplay.replay');
    writeFileSync(file, link.text);
    checkReplays('autoplay', file, afterLevel.recorded, [levelLine, 'summary: 1 levels played']);
  }
  const levelsDone = /complete/.test(levelLine || '') ? 1 : 0;

  // A reload finds the terms accepted and the progress kept; the sealed file's key comes from the
  // browser's own PBKDF2, asked for before the game is built.
  await sleep(500);
  await page.goto(url);
  check((await waitRunning(page)) === 'running', 'the reloaded page starts');
  s = await until(page, (v) => v.frame > 5);
  check(!s.terms, 'the terms acceptance was kept');
  check(s.level === afterLevel.level && s.level >= levelsDone, `the progress was kept (level ${s.level})`);
  const derivations = await page.evaluate(() => [window.blazeDerivations, Module.blazeKeysTaken]);
  check(derivations[0].length === 1 && derivations[0][0] === 'PBKDF2 SHA-256 100000' && derivations[1] === 1,
    `the sealed file's key was derived by the browser (${derivations[0].join(', ')}; ${derivations[1]} taken)`);
  // Where the page is not a secure one (a phone on the local network over http) there is no such
  // PBKDF2: the WebAssembly's derives the key, and the progress is still found.
  const insecure = await phonePage(context, 'no-subtle');
  await insecure.evaluateOnNewDocument(() => { Object.defineProperty(crypto, 'subtle', { get: () => undefined }); });
  await insecure.goto(url);
  check((await waitRunning(insecure)) === 'running', 'a page without the browser\'s PBKDF2 starts');
  s = await until(insecure, (v) => v.frame > 5);
  check(s.level === afterLevel.level, `and finds the progress with its own derivation (level ${s.level})`);
  await insecure.close();
  // A browser whose PBKDF2 never answers: the game starts a few seconds later all the same.
  const hanging = await phonePage(context, 'hanging-derivation');
  await hanging.evaluateOnNewDocument(() => { crypto.subtle.deriveBits = () => new Promise(() => {}); });
  await hanging.goto(url);
  check((await waitRunning(hanging)) === 'running', 'a page whose PBKDF2 never answers starts');
  s = await until(hanging, (v) => v.frame > 5);
  check(s.level === afterLevel.level, `and finds the progress (level ${s.level})`);
  await hanging.close();
  await page.bringToFront();
  check(s.recorded === -1 && (await page.evaluate(() => getComputedStyle(document.getElementById('rec')).display === 'none')),
    'a page not asked to record records nothing and shows no control');

  // Installable and offline.
  const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
  check(manifest.display === 'fullscreen' && manifest.orientation === 'portrait', 'the manifest is served');
  const sw = await page.evaluate(async () => !!(await navigator.serviceWorker.ready).active);
  check(sw, 'the service worker is active');
  await page.setOfflineMode(true);
  await page.reload();
  check((await waitRunning(page)) === 'running', 'a second load works offline');
  await page.setOfflineMode(false);

  // A second tab while the game runs in this one: it says so, plays, and writes nothing back;
  // this tab's progress is what a reload finds.
  const second = await phonePage(context, 'second-tab');
  await second.goto(`${url}?autoplay&levels=1&seed=3&speed=8`);
  check((await waitRunning(second)) === 'running', 'a second tab starts');
  await second.bringToFront();
  await second.waitForFunction(() => window.blazeState === 'ended', { timeout: 240000 }).catch(() => {});
  s = await probe(second);
  const tab = await second.evaluate(() => ({ other: window.blazeOtherTab === true, writes: window.blazeSaveWrites,
    notice: getComputedStyle(document.getElementById('notice')).display !== 'none' &&
            /open in another tab/.test(document.getElementById('notice').textContent) }));
  check(tab.other && tab.notice && tab.writes === 0 && s.level !== afterLevel.level,
    `and says the game is open in another tab, plays (to level ${s.level}, frame ${s.frame}) and writes nothing back (${tab.writes} writes)`);
  check(!(await page.evaluate(() => window.blazeOtherTab === true)), 'the first tab keeps the save folder');
  await second.close();
  await page.bringToFront();
  await page.reload();
  check((await waitRunning(page)) === 'running', 'the first tab reloads');
  s = await until(page, (v) => v.frame > 5);
  check(s.level === afterLevel.level, `and finds its own progress (level ${s.level})`);

  // Storage refused, as in private mode: the game plays and says so.
  const incognito = await browser.createBrowserContext();
  page = await phonePage(incognito, 'no-storage');
  await page.evaluateOnNewDocument(() => { Object.defineProperty(window, 'indexedDB', { get: () => undefined }); });
  await page.goto(url);
  check((await waitRunning(page)) === 'running', 'without IndexedDB the game still starts');
  s = await until(page, (v) => v.frame > 5);
  check(s.terms && (await page.evaluate(() => window.blazeStorageLost === true &&
    getComputedStyle(document.getElementById('notice')).display !== 'none')), 'and says that progress will not be kept');

  // A recorded page that is hidden (the player switches away, perhaps for good) ends its
  // recording there and offers it by the link.
  page = await phonePage(incognito, 'hidden');
  await timeFirstDraw(page);
  await page.goto(`${url}?record`);
  check((await waitRunning(page)) === 'running', 'a recorded page starts');
  const [warmDraw, warmShown] = await firstDrawFigures(page);
  console.log(`figure: first WebGL draw ${warmDraw} ms after navigation, first frame shown at ${warmShown} ms ` +
    `(a fresh page of a browser already running)`);
  await until(page, (v) => v.frame > 20);
  const hidden = await page.evaluate(async () => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
    delete document.visibilityState;
    const a = document.getElementById('rec-file');
    return { shown: getComputedStyle(a).display !== 'none', text: a.href ? await (await fetch(a.href)).text() : '' };
  });
  s = await until(page, (v) => v.frame > 40);
  check(hidden.shown && endCount(hidden.text) > 20 && endCount(hidden.text) === s.recorded,
    `hiding the page ends the recording and offers it (${endCount(hidden.text)} frames)`);

  // An address the game cannot read: the page says the game could not start, the console why.
  page = await incognito.newPage();
  const said = [];
  page.on('console', (m) => { if (m.type() === 'error') said.push(m.text()); });
  await page.goto(`${url}?autoplay&levels=many`);
  check((await waitRunning(page)) === 'failed' && said.some((t) => /--levels/.test(t)) &&
    /could not start/.test(await page.evaluate(() => document.getElementById('message').textContent)),
    'an address it cannot read stops the game with a message');

  // No WebGL2: a page that says so.
  page = await phonePage(incognito, 'no-webgl2');
  await page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : get.call(this, kind, ...rest); };
  });
  await page.goto(url);
  check((await waitRunning(page)) === 'no-webgl2', 'without WebGL2 the page does not start the game');
  check(/WebGL2/.test(await page.evaluate(() => document.getElementById('message').textContent)), 'and explains why');
  // The game is built before the page asks its canvas, and then, told there is no WebGL2, it
  // never draws, nor says it runs.
  await page.waitForFunction(() => {
    try { return 'frame' in JSON.parse(UTF8ToString(Module._blaze_probe())); } catch (e) { return false; }
  }, { timeout: 30000 });
  await sleep(300);
  const idle = await page.evaluate(() => [window.blazeState, JSON.parse(UTF8ToString(Module._blaze_probe())).frame]);
  check(idle[0] === 'no-webgl2' && idle[1] === 0, `the game, once built, runs no frame (${idle.join(', ')})`);
  // A browser without the interface at all is told at once, and the game's script is not run.
  page = await phonePage(incognito, 'no-webgl2-api');
  await page.evaluateOnNewDocument(() => { delete window.WebGL2RenderingContext; });
  await page.goto(url);
  check((await waitRunning(page)) === 'no-webgl2' &&
    (await page.evaluate(() => !document.querySelector('script[src="blazerun.js"]') && !Module._blaze_probe)) &&
    /WebGL2/.test(await page.evaluate(() => document.getElementById('message').textContent)),
    'without the WebGL2 interface the page says so at once and does not start the game');
  await incognito.close();

  check(errors.length === 0, `no error in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
} catch (e) {
  failed++;
  console.log(`FAILED: ${e.stack || e}`);
} finally {
  await browser.close();
  relay.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
  rmSync(downloads, { recursive: true, force: true });
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
