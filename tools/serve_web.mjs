// Serves the browser build over HTTP until stopped: node tools/serve_web.mjs DIR [PORT] [ADDRESS]
// Only the page's own files, from that folder alone (the build's settings, makefiles and archives
// beside them answer 404), with the types browsers insist on (wasm for streaming compilation,
// manifest). Each file goes as the brotli or gzip copy the build made beside it when the browser
// takes that encoding, with a validator (ETag) so that a copy the browser or its service worker
// holds is confirmed by a 304 instead of sent again.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, resolve } from 'node:path';
import { handleEvents } from './events_proxy.mjs';

const [dir, portText = '8080', address = '127.0.0.1'] = process.argv.slice(2);
if (!dir) {
  console.error('usage: serve_web.mjs DIR [PORT] [ADDRESS]');
  process.exit(2);
}
const root = resolve(dir);
const port = Number(portText);
// Port 0: any free port (the address printed tells which).
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve_web: the port must be a whole number from 0 to 65535, not '${portText}'`);
  process.exit(2);
}
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};
// The page's files, by the path asked for; nothing else in the folder is served.
const pageFiles = new Map([
  ['/', 'index.html'], ['/index.html', 'index.html'], ['/blazerun.js', 'blazerun.js'],
  ['/blazerun.wasm', 'blazerun.wasm'], ['/blazerun.data', 'blazerun.data'], ['/sw.js', 'sw.js'],
  ['/manifest.webmanifest', 'manifest.webmanifest'], ['/icon.svg', 'icon.svg'],
]);
// Encodings by preference, with the suffix of the build's precompressed copy.
const encodings = [['br', '.br'], ['gzip', '.gz']];

// A file's bytes and validator, read again when its size or time changes (a new build is picked
// up at once).
const cache = new Map();
async function load(file) {
  const s = await stat(file);
  const key = `${s.size}:${s.mtimeMs}`;
  const held = cache.get(file);
  if (held && held.key === key) return held;
  const body = await readFile(file);
  const entry = { key, mtimeMs: s.mtimeMs, body, etag: `"${createHash('sha256').update(body).digest('base64url').slice(0, 22)}"` };
  cache.set(file, entry);
  return entry;
}

// The encodings the request takes (q=0 refuses one).
function accepted(req) {
  const taken = new Set();
  for (const part of String(req.headers['accept-encoding'] || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => /^\s*q=([\d.]+)/.exec(p)).find(Boolean);
    if (name && !(q && Number(q[1]) === 0)) taken.add(name);
  }
  return taken;
}

// The page's files. Answers every request it is given.
async function servePage(req, res) {
  const name = pageFiles.get(new URL(req.url, 'http://x').pathname);
  if (!name || (req.method !== 'GET' && req.method !== 'HEAD')) return notFound(res);
  const file = join(root, name);
  const plain = await load(file).catch(() => null);
  if (!plain) return notFound(res);
  let entry = plain, encoding = null;
  const taken = accepted(req);
  for (const [enc, suffix] of encodings) {
    if (!taken.has(enc)) continue;
    const copy = await load(file + suffix).catch(() => null);
    // A copy older than its file is left from an earlier build.
    if (copy && copy.mtimeMs >= plain.mtimeMs) {
      entry = copy;
      encoding = enc;
      break;
    }
  }
  const headers = {
    'Content-Type': types[extname(name)] || 'application/octet-stream',
    // Checked again on every use, so a new build shows at once; the validator makes that cheap.
    'Cache-Control': 'no-cache',
    ETag: encoding ? entry.etag.replace(/"$/, `-${encoding}"`) : entry.etag,
    Vary: 'Accept-Encoding',
  };
  if (encoding) headers['Content-Encoding'] = encoding;
  const asked = String(req.headers['if-none-match'] || '').split(',').map((t) => t.trim().replace(/^W\//, ''));
  if (asked.includes(headers.ETag) || asked.includes('*')) {
    res.writeHead(304, { 'Cache-Control': headers['Cache-Control'], ETag: headers.ETag, Vary: headers.Vary });
    return res.end();
  }
  headers['Content-Length'] = entry.body.length;
  res.writeHead(200, headers);
  res.end(req.method === 'HEAD' ? undefined : entry.body);
}

function notFound(res) {
  res.writeHead(404, { 'Content-Type': 'text/plain' });
  res.end('not found\n');
}

// Handlers tried in order before the page's files: each takes (req, res) and returns true when it
// has answered the request.
const handlers = [handleEvents];  // the page's analytics (POST /events)

const server = createServer(async (req, res) => {
  try {
    for (const handler of handlers) if (await handler(req, res)) return;
    await servePage(req, res);
  } catch {
    if (!res.headersSent) notFound(res);
    else res.destroy();
  }
});
server.on('error', (e) => {
  console.error(`serve_web: cannot serve on ${address}:${port}: ${e.message}`);
  process.exit(1);
});
server.listen(port, address, () => {
  const shown = address.includes(':') ? `[${address}]` : address;
  console.log(`blazerun: serving ${root} on http://${shown}:${server.address().port}/ (stop with Ctrl-C)`);
});
for (const s of ['SIGINT', 'SIGTERM']) process.on(s, () => server.close(() => process.exit(0)));
