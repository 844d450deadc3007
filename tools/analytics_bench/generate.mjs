// Simulated players' analytics records, in the game's own line format, for the store benchmark:
//   node generate.mjs WIN_RATES_CSV EVENTS OUT_DIR FILES [SEED]
// WIN_RATES_CSV is a balance report's CSV (level, ..., win_rate): a session's level is
// completed with that level's win rate and failed otherwise (a failed level is passed too, as
// in the game). Each player (install) comes back for several sessions, each resuming at the
// saved level; a session ends at a level's title (its start sent, never played) with a chance
// that grows after a fail. Writes FILES logs of about EVENTS / FILES records each.
import { createWriteStream, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [csvFile, eventsText, outDir, filesText, seedText = '1'] = process.argv.slice(2);
const total = Number(eventsText), files = Number(filesText);
const rates = [];
{
  const [head, ...rows] = readFileSync(csvFile, 'utf8').trim().split('\n');
  const cols = head.split(',');
  const lv = cols.indexOf('level'), wr = cols.indexOf('win_rate');
  for (const r of rows) { const c = r.split(','); rates[Number(c[lv])] = Number(c[wr]); }
}
const levels = rates.length;
// A small, seeded generator (xorshift), so that a run of the benchmark is repeatable.
let s = BigInt(seedText) * 0x9e3779b97f4a7c15n & 0xffffffffffffffffn || 1n;
function rand() {
  s ^= s << 13n; s &= 0xffffffffffffffffn; s ^= s >> 7n; s ^= s << 17n; s &= 0xffffffffffffffffn;
  return Number(s >> 11n) / 2 ** 53;
}
const hex = (n) => { let t = ''; for (let i = 0; i < n; i++) t += Math.floor(rand() * 16).toString(16); return t; };

let written = 0;
let t = Date.UTC(2026, 0, 1);
const perFile = Math.ceil(total / files);
for (let f = 0; f < files && written < total; f++) {
  const out = createWriteStream(join(outDir, `analytics-${String(f).padStart(3, '0')}.jsonl`));
  let inFile = 0, buf = '';
  const goal = Math.min(perFile, total - written);
  while (inFile < goal) {
    const install = hex(32);
    let seq = 0, level = 0;
    const sessions = 1 + Math.floor(rand() * 6);
    for (let k = 0; k < sessions && inFile < goal; k++) {
      const session = hex(32);
      const emit = (status) => {
        seq++;
        t += 1 + Math.floor(rand() * 40000);
        const time = new Date(t).toISOString();
        buf += `{"id":"${install}-${seq}","install":"${install}","name":"${level}","platform":"${rand() < 0.7 ? 'web' : 'desktop'}","seq":${seq},"session":"${session}","status":"${status}","time":"${time}","time_ms":${t},"version":"1.4.0"}\n`;
        inFile++;
      };
      for (;;) {
        emit('start');
        if (inFile >= goal || rand() < 0.06) break;  // left at the title
        const won = rand() < (rates[Math.min(level, levels - 1)] ?? 0.5);
        emit(won ? 'complete' : 'fail');
        level++;
        if (inFile >= goal || rand() < (won ? 0.08 : 0.2)) { emit('start'); break; }  // the next title, then gone
      }
      if (buf.length > 1 << 20) { out.write(buf); buf = ''; }
    }
  }
  out.end(buf);
  written += inFile;
}
console.log(`generated ${written} events in ${files} files`);
