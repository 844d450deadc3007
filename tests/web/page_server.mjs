// Starts the page's server (tools/serve_web.mjs) on a free loopback port for a browser test and
// resolves once it prints its address.
import { spawn } from 'node:child_process';

export async function startServer(serverScript, buildDir, env = {}) {
  const child = spawn(process.execPath, [serverScript, buildDir, '0', '127.0.0.1'],
    { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, ...env } });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const m = /http:\/\/[^ ]+\//.exec(text);
      if (m) resolve(m[0]);
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
  return { child, url };
}
