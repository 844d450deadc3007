// Serves the browser build's folder over HTTP until stopped: node tools/serve_web.mjs DIR PORT [ADDRESS]
// Static files only, from that folder alone, with the types browsers insist on (wasm, manifest).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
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
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json', '.png': 'image/png',
};

const server = createServer(async (req, res) => {
  if (await handleEvents(req, res)) return;
  try {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) throw new Error('outside');
    if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
    const body = await readFile(file);
    // Always checked again, so a new build is picked up; the service worker keeps the offline copy.
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found\n');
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
