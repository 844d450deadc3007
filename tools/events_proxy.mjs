// The page's /events: analytics batches from the browser build forwarded to the studio's endpoint.
//   HEAD or GET /events   200 when events are forwarded, 204 when no endpoint is set (the page
//                         then keeps its events in its own log; not an error status, which a
//                         browser would print on its console);
//   POST /events          an NDJSON batch (at most 1 MiB, each line one JSON object with an id),
//                         forwarded as it stands; the endpoint's answer comes back (2xx as 204,
//                         a 5xx as 502, no answer within 10 s as 504), so the page retries or
//                         sets a batch aside as the desktop does.
// The endpoint is BLAZE_ANALYTICS_URL: https, or http to a loopback address only. Credentials,
// when it needs them, come from BLAZE_ANALYTICS_AUTH ("user:password") and are never printed.
// Only the page's own origin may post (a browser names the origin of a cross-site post).
const endpoint = process.env.BLAZE_ANALYTICS_URL || '';
const auth = process.env.BLAZE_ANALYTICS_AUTH || '';
const kMaxBody = 1 << 20;

function checkEndpoint(url) {
  let u;
  try { u = new URL(url); } catch { return 'not a URL'; }
  if (u.username || u.password) return 'a URL with a user name or password; give credentials in BLAZE_ANALYTICS_AUTH instead';
  if (u.protocol === 'https:') return '';
  const loopback = /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(u.hostname) || u.hostname === 'localhost' || u.hostname === '[::1]';
  if (u.protocol === 'http:' && loopback) return '';
  return 'the endpoint must be https, or http to a loopback address';
}

const problem = endpoint ? checkEndpoint(endpoint) : '';
if (problem) {
  console.error(`serve_web: BLAZE_ANALYTICS_URL: ${problem}`);
  process.exit(2);
}
const shown = endpoint ? new URL(endpoint).origin : '';
if (endpoint) console.log(`blazerun: /events forwards to ${shown}`);

function answer(res, status, text = '') {
  res.writeHead(status, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' });
  res.end(text);
}

// True when the request was /events and has been answered.
export async function handleEvents(req, res) {
  const path = new URL(req.url, 'http://x').pathname;
  if (path !== '/events') return false;
  if (req.method === 'HEAD' || req.method === 'GET') {
    answer(res, endpoint ? 200 : 204, req.method === 'GET' && endpoint ? 'forwarding\n' : '');
    return true;
  }
  if (req.method !== 'POST') { answer(res, 405, 'POST only\n'); return true; }
  if (!endpoint) { answer(res, 404, 'no endpoint\n'); return true; }
  const origin = req.headers.origin;
  if (origin && origin !== 'null' && new URL(origin).host !== req.headers.host) { answer(res, 403, 'another origin\n'); return true; }
  const chunks = [];
  let size = 0;
  for await (const c of req) {
    size += c.length;
    if (size > kMaxBody) { answer(res, 413, 'batch too large\n'); return true; }
    chunks.push(c);
  }
  const body = Buffer.concat(chunks).toString('utf8');
  // Only records go on: a line that is not one JSON object with an id is refused with the batch.
  const lines = body.split('\n').filter((l) => l.length > 0);
  const ok = lines.length > 0 && lines.every((l) => {
    try { const e = JSON.parse(l); return e && typeof e === 'object' && !Array.isArray(e) && typeof e.id === 'string'; } catch { return false; }
  });
  if (!ok) { answer(res, 400, 'not a batch of records\n'); return true; }
  const headers = { 'Content-Type': 'application/x-ndjson' };
  if (auth) headers.Authorization = 'Basic ' + Buffer.from(auth).toString('base64');
  try {
    const r = await fetch(endpoint, { method: 'POST', body: lines.join('\n') + '\n', headers, redirect: 'manual', signal: AbortSignal.timeout(10000) });
    await r.arrayBuffer();
    answer(res, r.status >= 200 && r.status < 300 ? 204 : r.status >= 500 ? 502 : r.status);
  } catch (e) {
    answer(res, e && e.name === 'TimeoutError' ? 504 : 502, 'the endpoint did not answer\n');
  }
  return true;
}
