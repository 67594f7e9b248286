// web/serve.js against requests a careless or hostile client sends: names reaching outside the
// folder, a NUL, a folder, a malformed escape. Each is refused and the server goes on serving.
// node ServeTest.js; the server takes a free loopback port and is ended by its pid.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => resolve({status: response.statusCode, body}));
    }).on('error', reject);
  });
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-test-'));
  const site = path.join(folder, 'site');
  fs.mkdirSync(path.join(site, 'sub'), {recursive: true});
  fs.writeFileSync(path.join(site, 'index.html'), 'page\n');
  fs.writeFileSync(path.join(folder, 'secret.txt'), 'secret\n');
  const server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), site, '--port', '0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  let failed = 0;
  try {
    const url = await new Promise((resolve, reject) => {
      server.stdout.setEncoding('utf8');
      server.stdout.once('data', (line) => resolve(line.trim()));
      server.once('exit', (code) => reject(new Error(`serve.js ended with ${code}`)));
    });
    const cases = [
      ['index.html', 200], ['a%00b', 400], ['%2e%2e/secret.txt', 404], ['..%2fsecret.txt', 404],
      ['sub/..%2f..%2fsecret.txt', 404], ['%E0%A4%A', 400], ['sub', 404], ['missing.js', 404],
      ['', 200],
    ];
    for (const [name, status] of cases) {
      const answer = await get(url + name);
      const ok = answer.status === status && !answer.body.includes('secret');
      if (!ok) ++failed;
      console.log(`${ok ? 'ok' : 'FAILED'}: /${name}: ${answer.status} (expected ${status})`);
    }
  } finally {
    server.kill('SIGTERM');
    fs.rmSync(folder, {recursive: true, force: true});
  }
  if (failed) {
    console.error(`${failed} case(s) failed`);
    process.exit(1);
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
