// Played as a person in the phone's browser: headless Chromium on a 390 x 844 touch screen plays
// the first level as the average player model would. The native build plays it headless as that
// model (--player average) and records it; tests/support/person_plan.py turns the recording into
// real-time touches: a finger held and dragged to steer, lifted now and then, and in the boss
// fight taps at about 5 to 6 a second, some of them a touch start and end sent together, inside
// one frame. The page keeps its own time, so at the goal the finger waits for the fight to begin
// as a person watching it would. The level must be won.
//   node person_test.mjs BUILD_DIR SERVER_SCRIPT NATIVE_BLAZERUN PLAN_SCRIPT
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { startServer } from './page_server.mjs';

const [buildDir, serverScript, nativeBlazerun, planScript] = process.argv.slice(2);
const chromium = process.env.BLAZE_CHROMIUM || '/usr/bin/chromium';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let failed = 0;
function check(ok, what) {
  if (!ok) failed++;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
}

// The average person's moves, from a native headless run of level 0.
const work = mkdtempSync(join(tmpdir(), 'blazerun-person-'));
const rec = join(work, 'plan.rec');
const run = spawnSync(nativeBlazerun, ['--headless', '--player', 'average', '--levels', '1', '--seed', '1',
  '--save-dir', join(work, 'save'), '--record', rec], { encoding: 'utf8' });
check(/^level 0: complete/m.test(run.stdout), `the average player wins level 0 headless (${run.stdout.split('\n')[0]})`);
const plan = spawnSync('python3', [planScript, rec, '390', '844'], { encoding: 'utf8' }).stdout.trim().split('\n');
check(plan.some((l) => l.startsWith('tap ')), 'the plan has presses and releases inside one frame');

const { child: server, url } = await startServer(serverScript, buildDir);
const profile = mkdtempSync(join(tmpdir(), 'blazerun-chromium-'));
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile,
  args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const cdp = await page.createCDPSession();
  // Touches are sent in order without waiting for each one's answer, which a busy page gives
  // late: the plan's times are kept by the sender's clock, as a finger keeps its own.
  const sent = [];
  const touch = (type, points) => {
    const p = cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y]) => ({ x, y, id: 1 })) });
    sent.push(p);
    return p;
  };
  const probe = () => page.evaluate(() => JSON.parse(UTF8ToString(Module._blaze_probe())));
  async function until(pred, ms) {
    for (const end = Date.now() + ms; ;) {
      const s = await probe();
      if (pred(s) || Date.now() > end) return s;
      await sleep(50);
    }
  }
  await page.goto(url);
  await page.waitForFunction(() => window.blazeState === 'running', { timeout: 60000 });
  let s = await until((v) => v.frame > 5 && v.terms, 30000);
  for (const [x, y, gone] of [[195, 523, (v) => !v.terms], [195, 650, (v) => !v.title]]) {
    await touch('touchStart', [[x, y]]);
    await sleep(80);
    await touch('touchEnd', []);
    s = await until(gone, 10000);
  }
  check(!s.terms && !s.title, 'terms accepted and the title tapped');
  await sleep(330);  // the plan begins a third of a second after the title's tap

  // The moves in real time, each at its time from the last point the page and plan agreed on.
  let clock = Date.now();
  let held = null;
  let reacting = false, fighting = false;
  const fightTaps = [];
  for (const line of plan) {
    const [what, a, b] = line.split(' ');
    if (what === 'wait') {
      // After the goal the plan's pause holds the approach the page has already shown: the
      // person answers the fight's start a reaction time later instead.
      clock += reacting ? 250 : Number(a) * 1000;
      reacting = false;
      const ahead = clock - Date.now();
      if (ahead > 0) await sleep(ahead);
    } else if (what === 'down' || what === 'move') {
      held = [Number(a), Number(b)];
      touch(what === 'down' ? 'touchStart' : 'touchMove', [held]);
      if (what === 'down' && fighting) fightTaps.push(Date.now());
    } else if (what === 'up') {
      held = null;
      touch('touchEnd', []);
    } else if (what === 'tap') {
      // Start and end sent together: inside one frame.
      touch('touchStart', [[Number(a), Number(b)]]);
      touch('touchEnd', []);
      fightTaps.push(Date.now());
    } else if (what === 'goal') {
      // A slow page may not be there yet: run on until it is, then watch for the fight.
      s = await probe();
      if (s.control) {
        await touch('touchStart', [[195, 590]]);
        s = await until((v) => !v.control, 30000);
        await touch('touchEnd', []);
      }
      s = await until((v) => v.control || v.complete || v.fail, 15000);
      check(s.control, `the boss fight begins (power ${s.power} at the goal, frame ${s.frame})`);
      clock = Date.now();
      reacting = fighting = true;
    }
  }
  if (held) touch('touchEnd', []);
  await Promise.all(sent);
  s = await until((v) => v.complete || v.fail, 20000);
  const span = fightTaps.length > 1 ? (fightTaps[fightTaps.length - 1] - fightTaps[0]) / 1000 : 0;
  console.log(`figure: ${fightTaps.length} taps in the fight over ${span.toFixed(1)} s (${(fightTaps.length / Math.max(span, 0.001)).toFixed(1)} a second)`);
  check(s.complete && !s.fail, `level 0 is won in the browser (complete ${s.complete}, fail ${s.fail}, boss hp ${s.bossHp}, frame ${s.frame})`);
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
}
console.log(failed ? `person test: ${failed} failed` : 'person test: passed');
process.exit(failed ? 1 : 0);
