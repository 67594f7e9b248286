// The turntable in the browser against itself natively: the tick's cost (tick_times, native and
// in WebAssembly in headless Chromium; the browser's at most twice the native one), and the
// time of one frame of the built-in scene at 1280x720 in the page (reported).
//   node BrowserBench.js --web-build DIR --native-ticks PATH --chromium PATH --modules DIR
'use strict';
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
for (const required of ['web-build', 'native-ticks', 'chromium', 'modules']) {
  if (!options[required]) {
    console.error(`BrowserBench.js: --${required} is missing`);
    process.exit(2);
  }
}
const puppeteer = require(path.resolve(options.modules, 'puppeteer-core'));

function serve(root) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), root, '--port', '0'],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => resolve({server, url: line.trim()}));
    server.once('exit', (code) => reject(new Error(`serve.js ended with ${code}`)));
  });
}

function parse(lines) {
  const times = {};
  for (const line of lines) {
    if (!line.trim().startsWith('{')) continue;
    const {case: name, ns_per_tick: ns} = JSON.parse(line);
    times[name] = ns;
  }
  return times;
}

async function main() {
  const native = parse(execFileSync(options['native-ticks'], {encoding: 'utf8'}).split('\n'));
  const {server, url} = await serve(path.resolve(options['web-build']));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nuvweb-bench-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--no-first-run', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: options.chromium, headless: 'new', args});
  let failed = false;
  try {
    const page = await browser.newPage();
    await page.goto(url + 'bench/bench.html');
    await page.waitForFunction(() => window.done, {timeout: 300000, polling: 200});
    const web = parse(await page.evaluate(() => window.lines));
    console.log('tick (ns)            native    browser   ratio');
    for (const name of Object.keys(native)) {
      const ratio = web[name] / native[name];
      console.log(`${name.padEnd(18)} ${native[name].toFixed(1).padStart(9)} ${(web[name] ?? NaN).toFixed(1).padStart(10)} ${ratio.toFixed(2).padStart(7)}`);
      if (!(ratio <= 2)) failed = true;
    }

    const view = await browser.newPage();
    await view.setViewport({width: 1280, height: 720 + 44, deviceScaleFactor: 1});
    await view.goto(url + 'site/');
    await view.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2, {timeout: 60000});
    // One frame's time in each look: the technical one the page starts in, and the studio one
    // (the environment's light, the contact shadow, tone mapping).
    const measure = (look) => view.evaluate((look) => {
      Module.setLook(look);
      const canvas = document.getElementById('view');
      const gl = canvas.getContext('webgl2');
      const pixel = new Uint8Array(4);
      const draw = () => { Module.drawNow(); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); };
      for (let i = 0; i < 5; ++i) draw();
      const times = [];
      for (let i = 0; i < 30; ++i) {
        const start = performance.now();
        draw();
        times.push(performance.now() - start);
      }
      times.sort((a, b) => a - b);
      return {width: canvas.width, height: canvas.height, median: times[15], best: times[0]};
    }, look);
    for (const look of ['technical', 'studio']) {
      const frame = await measure(look);
      console.log(`frame of the built-in scene at ${frame.width}x${frame.height} in headless Chromium ` +
                  `(SwiftShader), ${look} look: median ${frame.median.toFixed(1)} ms, best ${frame.best.toFixed(1)} ms`);
    }
  } finally {
    await browser.close();
    server.kill('SIGTERM');
    fs.rmSync(profile, {recursive: true, force: true});
  }
  if (failed) {
    console.error('BrowserBench.js: a tick in the browser costs more than twice the native one');
    process.exit(1);
  }
}

main().catch((error) => {
  console.error(`BrowserBench.js: ${error.stack || error}`);
  process.exit(1);
});
