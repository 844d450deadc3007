// Writes a brotli (.br) and a gzip (.gz) copy beside each of the page's files given, at the
// strongest settings, so that the server sends them without compressing on request. A copy is
// written only when its file is newer: node tools/precompress_web.mjs FILE...
import { readFileSync, statSync, writeFileSync } from 'node:fs';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const files = process.argv.slice(2);
if (!files.length) {
  console.error('usage: precompress_web.mjs FILE...');
  process.exit(2);
}
const newer = (a, b) => {
  try { return statSync(a).mtimeMs > statSync(b).mtimeMs; } catch { return true; }
};
for (const file of files) {
  const body = readFileSync(file);
  if (newer(file, `${file}.br`)) {
    writeFileSync(`${file}.br`, brotliCompressSync(body, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length },
    }));
  }
  if (newer(file, `${file}.gz`)) writeFileSync(`${file}.gz`, gzipSync(body, { level: 9 }));
}
