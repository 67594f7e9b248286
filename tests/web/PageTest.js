// The web page end to end, in Debian's headless Chromium driven by puppeteer-core, the page
// served by this test on a free loopback port:
//   node PageTest.js --site DIR --chromium PATH --ffprobe PATH --nuvhost PATH --modules DIR
//     --draco-encoder PATH --draco-decoder PATH --gltfpack PATH [--shots DIR]
// Real clicks and keys on the bar; the picture changes while playing and not while paused; a
// model dropped with a synthetic DataTransfer is shown; a damaged one gives the page's message;
// settings survive a reload; the start view matches nuvhost's off-screen frame within a stated
// tolerance, and so does a glass pane's refraction of what is behind it; a drag orbits; the
// settings panel in English and French; ?model=;
// a PNG of the view and a recorded turn (its WebM read by ffprobe). Prints one line per case and
// "N passed, N failed"; --shots keeps a screenshot of each failed case there.
'use strict';
const {spawn, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
for (const required of ['site', 'chromium', 'ffprobe', 'nuvhost', 'modules', 'draco-encoder', 'draco-decoder', 'gltfpack']) {
  if (!options[required]) {
    console.error(`PageTest.js: --${required} is missing`);
    process.exit(2);
  }
}
const puppeteer = require(path.resolve(options.modules, 'puppeteer-core'));

// The server of web/serve.js on a port of its own choosing, ended by its pid.
function serve(site) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), site, '--port', '0'],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => resolve({server, url: line.trim()}));
    server.once('exit', (code) => reject(new Error(`serve.js ended with ${code}`)));
  });
}

// A tetrahedron as ASCII STL: a model small enough to be written here.
function tetrahedron() {
  const p = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]];
  const faces = [[0, 2, 1], [0, 1, 3], [0, 3, 2], [1, 2, 3]];
  let text = 'solid tetra\n';
  for (const f of faces) {
    text += ' facet normal 0 0 0\n  outer loop\n';
    for (const v of f) text += `   vertex ${p[v].join(' ')}\n`;
    text += '  endloop\n endfacet\n';
  }
  return text + 'endsolid tetra\n';
}

// A unit square in two triangles with texture coordinates: its buffer, and its glTF naming that
// buffer and one texture by the URIs given.
function square(bufferUri, imageUri) {
  const floats = new Float32Array([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1]);
  const shorts = new Uint16Array([0, 1, 2, 0, 2, 3]);
  const bin = Buffer.concat([Buffer.from(floats.buffer), Buffer.from(shorts.buffer)]);
  const gltf = {
    asset: {version: '2.0'}, scene: 0, scenes: [{nodes: [0]}], nodes: [{mesh: 0}],
    meshes: [{primitives: [{attributes: {POSITION: 0, TEXCOORD_0: 1}, indices: 2, material: 0}]}],
    materials: [{pbrMetallicRoughness: {baseColorTexture: {index: 0}}}],
    textures: [{source: 0}], images: [{uri: imageUri}],
    buffers: [{uri: bufferUri, byteLength: bin.length}],
    bufferViews: [{buffer: 0, byteOffset: 0, byteLength: 48}, {buffer: 0, byteOffset: 48, byteLength: 32},
                  {buffer: 0, byteOffset: 80, byteLength: 12}],
    accessors: [{bufferView: 0, componentType: 5126, count: 4, type: 'VEC3', min: [0, 0, 0], max: [1, 1, 0]},
                {bufferView: 1, componentType: 5126, count: 4, type: 'VEC2'},
                {bufferView: 2, componentType: 5123, count: 6, type: 'SCALAR'}],
  };
  return {bin, gltf: JSON.stringify(gltf)};
}

// A 4x4 BMP of one colour (red, green, blue 0-255): a texture written without an image library.
function bmp(red, green, blue) {
  const row = Buffer.alloc(12);
  for (let x = 0; x < 4; ++x) row.set([blue, green, red], 3 * x);
  const header = Buffer.alloc(54);
  header.write('BM', 0);
  header.writeUInt32LE(54 + 48, 2);
  header.writeUInt32LE(54, 10);
  header.writeUInt32LE(40, 14);
  header.writeInt32LE(4, 18);
  header.writeInt32LE(4, 22);
  header.writeUInt16LE(1, 26);
  header.writeUInt16LE(24, 28);
  header.writeUInt32LE(48, 34);
  return Buffer.concat([header, row, row, row, row]);
}

// A yellow cube twice compressed: by Debian's draco_encoder (its points counted by
// draco_decoder) into a KHR_draco_mesh_compression glTF, and by Debian's gltfpack into an
// EXT_meshopt_compression GLB. Written into `folder`; answers their paths.
function compressedCubes(folder) {
  const corners = [[-1, -1, -1], [1, -1, -1], [1, 1, -1], [-1, 1, -1], [-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1]];
  const faces = [[0, 2, 1], [0, 3, 2], [4, 5, 6], [4, 6, 7], [0, 1, 5], [0, 5, 4],
                 [1, 2, 6], [1, 6, 5], [2, 3, 7], [2, 7, 6], [3, 0, 4], [3, 4, 7]];
  const yellow = [{pbrMetallicRoughness: {baseColorFactor: [1, 1, 0, 1], metallicFactor: 0}}];
  const run = (tool, args) => {
    const done = spawnSync(tool, args, {encoding: 'utf8'});
    if (done.status !== 0) throw new Error(`${tool}: ${done.stderr || done.stdout}`);
  };
  const obj = path.join(folder, 'cube.obj');
  fs.writeFileSync(obj, corners.map((c) => `v ${c.join(' ')}\n`).join('') +
                        faces.map((f) => `f ${f.map((i) => i + 1).join(' ')}\n`).join(''));
  const drc = path.join(folder, 'cube.drc');
  run(options['draco-encoder'], ['-i', obj, '-o', drc]);
  const ply = path.join(folder, 'decoded.ply');
  run(options['draco-decoder'], ['-i', drc, '-o', ply]);
  const points = Number(/element vertex (\d+)/.exec(fs.readFileSync(ply, 'latin1'))[1]);
  const coded = fs.readFileSync(drc);
  const draco = {
    asset: {version: '2.0'}, scene: 0, scenes: [{nodes: [0]}], nodes: [{mesh: 0}],
    extensionsUsed: ['KHR_draco_mesh_compression'], extensionsRequired: ['KHR_draco_mesh_compression'],
    meshes: [{primitives: [{attributes: {POSITION: 0}, indices: 1, material: 0,
                            extensions: {KHR_draco_mesh_compression: {bufferView: 0, attributes: {POSITION: 0}}}}]}],
    materials: yellow,
    buffers: [{uri: 'data:application/octet-stream;base64,' + coded.toString('base64'), byteLength: coded.length}],
    bufferViews: [{buffer: 0, byteOffset: 0, byteLength: coded.length}],
    accessors: [{componentType: 5126, count: points, type: 'VEC3', min: [-1, -1, -1], max: [1, 1, 1]},
                {componentType: 5125, count: 36, type: 'SCALAR'}],
  };
  const dracoPath = path.join(folder, 'draco-cube.gltf');
  fs.writeFileSync(dracoPath, JSON.stringify(draco));
  const positions = Buffer.from(new Float32Array(corners.flat()).buffer);
  const indices = Buffer.from(new Uint16Array(faces.flat()).buffer);
  const plain = {
    asset: {version: '2.0'}, scene: 0, scenes: [{nodes: [0]}], nodes: [{mesh: 0}],
    meshes: [{primitives: [{attributes: {POSITION: 0}, indices: 1, material: 0}]}],
    materials: yellow,
    buffers: [{uri: 'data:application/octet-stream;base64,' + Buffer.concat([positions, indices]).toString('base64'),
               byteLength: positions.length + indices.length}],
    bufferViews: [{buffer: 0, byteOffset: 0, byteLength: positions.length},
                  {buffer: 0, byteOffset: positions.length, byteLength: indices.length}],
    accessors: [{bufferView: 0, componentType: 5126, count: 8, type: 'VEC3', min: [-1, -1, -1], max: [1, 1, 1]},
                {bufferView: 1, componentType: 5123, count: 36, type: 'SCALAR'}],
  };
  const plainPath = path.join(folder, 'plain-cube.gltf');
  fs.writeFileSync(plainPath, JSON.stringify(plain));
  const meshoptPath = path.join(folder, 'meshopt-cube.glb');
  run(options.gltfpack, ['-i', plainPath, '-o', meshoptPath, '-c']);
  const packed = fs.readFileSync(meshoptPath).toString('latin1');
  if (!packed.includes('EXT_meshopt_compression')) throw new Error('gltfpack wrote no EXT_meshopt_compression');
  return {draco: dracoPath, meshopt: meshoptPath};
}

// A pane of clear glass (KHR_materials_transmission 1) tinted yellow, in front of a larger opaque
// magenta quad: through the pane the quad shows red, a colour nothing else of the view has.
function glassPane() {
  const quad = (half, z) => [-half, -half, z, half, -half, z, half, half, z, -half, half, z];
  const positions = Buffer.from(new Float32Array([...quad(1, 0), ...quad(0.5, 0.5)]).buffer);
  const normals = Buffer.from(new Float32Array(Array(8).fill([0, 0, 1]).flat()).buffer);
  const indices = Buffer.from(new Uint16Array([0, 1, 2, 0, 2, 3]).buffer);
  const bin = Buffer.concat([positions, normals, indices]);
  const primitive = (first, material) => ({attributes: {POSITION: first, NORMAL: first + 1}, indices: 4, material});
  const gltf = {
    asset: {version: '2.0'}, scene: 0, scenes: [{nodes: [0, 1]}], nodes: [{mesh: 0}, {mesh: 1}],
    extensionsUsed: ['KHR_materials_transmission'],
    meshes: [{primitives: [primitive(0, 0)]}, {primitives: [primitive(2, 1)]}],
    materials: [{pbrMetallicRoughness: {baseColorFactor: [1, 0, 1, 1], metallicFactor: 0, roughnessFactor: 1}, doubleSided: true},
                {pbrMetallicRoughness: {baseColorFactor: [1, 1, 0, 1], metallicFactor: 0, roughnessFactor: 0}, doubleSided: true,
                 extensions: {KHR_materials_transmission: {transmissionFactor: 1}}}],
    buffers: [{uri: 'data:application/octet-stream;base64,' + bin.toString('base64'), byteLength: bin.length}],
    bufferViews: [{buffer: 0, byteOffset: 0, byteLength: 96}, {buffer: 0, byteOffset: 96, byteLength: 96},
                  {buffer: 0, byteOffset: 192, byteLength: 12}],
    accessors: [{bufferView: 0, componentType: 5126, count: 4, type: 'VEC3', min: [-1, -1, 0], max: [1, 1, 0]},
                {bufferView: 1, componentType: 5126, count: 4, type: 'VEC3'},
                {bufferView: 0, byteOffset: 48, componentType: 5126, count: 4, type: 'VEC3', min: [-0.5, -0.5, 0.5], max: [0.5, 0.5, 0.5]},
                {bufferView: 1, byteOffset: 48, componentType: 5126, count: 4, type: 'VEC3'},
                {bufferView: 2, componentType: 5123, count: 6, type: 'SCALAR'}],
  };
  return JSON.stringify(gltf);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  // The site as built, with the test's models beside it (links to the built files), so that
  // ?model= finds them on the page's own origin.
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'nuvweb-site-'));
  for (const name of fs.readdirSync(options.site)) fs.symlinkSync(path.resolve(options.site, name), path.join(site, name));
  fs.writeFileSync(path.join(site, 'tetra.stl'), tetrahedron());
  // A glTF in a folder of its own with its buffer and its texture in a folder below, and one
  // that names a buffer its folder lacks.
  const squareFolder = path.join(site, 'models', 'square');
  fs.mkdirSync(path.join(squareFolder, 'textures'), {recursive: true});
  const squareFiles = square('square.bin', 'textures/cyan.bmp');
  fs.writeFileSync(path.join(squareFolder, 'square.gltf'), squareFiles.gltf);
  fs.writeFileSync(path.join(squareFolder, 'square.bin'), squareFiles.bin);
  fs.writeFileSync(path.join(squareFolder, 'textures', 'cyan.bmp'), bmp(0, 255, 255));
  fs.writeFileSync(path.join(squareFolder, 'lost.gltf'), square('gone.bin', 'textures/cyan.bmp').gltf);
  // One that names a buffer above its folder, which the page must not fetch.
  fs.writeFileSync(path.join(squareFolder, 'escape.gltf'), square('../../tetra.stl', 'textures/cyan.bmp').gltf);
  // An OBJ beside them whose MTL names the same texture.
  fs.writeFileSync(path.join(squareFolder, 'quad.obj'), 'mtllib quad.mtl\nusemtl textured\n' +
                   'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n');
  fs.writeFileSync(path.join(squareFolder, 'quad.mtl'), 'newmtl textured\nKd 1 1 1\nmap_Kd textures/cyan.bmp\n');
  fs.writeFileSync(path.join(site, 'glass.gltf'), glassPane());
  const {server, url} = await serve(site);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nuvweb-profile-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: options.chromium, headless: 'new', args});
  const results = [];
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    await page.setViewport({width: 640, height: 480, deviceScaleFactor: 1});
    const open = async () => {
      await page.goto(url);
      await page.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2,
                                 {timeout: 30000});
    };
    const state = () => page.evaluate(() => JSON.parse(Module.state()));
    // What the view shows now, as the canvas's PNG.
    const picture = () => page.evaluate(() => document.getElementById('view').toDataURL('image/png'));
    const frames = async (n) => {
      const start = await page.evaluate(() => window.nuv.frames);
      await page.waitForFunction((until) => window.nuv.frames >= until, {timeout: 20000}, start + n);
    };
    const message = () => page.evaluate(() => {
      const box = document.getElementById('message');
      return box.hidden ? '' : document.getElementById('message-text').textContent;
    });
    const drop = (files) => page.evaluate(async (files) => {
      const transfer = new DataTransfer();
      for (const {name, bytes} of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
      window.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
      await new Promise((resolve) => setTimeout(resolve, 300));
    }, files);
    const check = async (name, body) => {
      try {
        await body();
        results.push(true);
        console.log(`ok - ${name}`);
      } catch (error) {
        results.push(false);
        console.log(`not ok - ${name}: ${error.message}`);
        if (options.shots) await page.screenshot({path: path.join(options.shots, name.replace(/\W+/g, '_') + '.png')});
      }
    };
    const expect = (what, ok) => { if (!ok) throw new Error(what); };
    // How many pixels of the view have each channel in [low, high] (r, g, b): a colour that
    // nothing else of the view has shows where a model is.
    const pixels = (low, high) => page.evaluate((low, high) => {
      const canvas = document.createElement('canvas');
      const view = document.getElementById('view');
      canvas.width = view.width;
      canvas.height = view.height;
      const context = canvas.getContext('2d');
      context.drawImage(view, 0, 0);
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        let inside = true;
        for (let c = 0; c < 3; ++c) inside = inside && data[i + c] >= low[c] && data[i + c] <= high[c];
        if (inside) ++count;
      }
      return count;
    }, low, high);
    const magenta = () => pixels([121, 0, 121], [255, 59, 255]);
    const cyan = () => pixels([0, 121, 121], [59, 255, 255]);
    const yellow = () => pixels([121, 121, 0], [255, 255, 59]);
    const openAt = async (address) => {
      await page.goto(url + address);
      await page.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2, {timeout: 30000});
      await page.evaluate(() => window.nuv.ready);
      await frames(2);
    };

    // nuvhost's still of the built-in scene's start view in a look, with the settings' defaults,
    // and the page's frame against it: both pictures decoded by the browser, compared channel by
    // channel. The two GLs round and smooth edges their own ways (WebGL's multisampling against
    // the off-screen one's), so the measure is the mean difference and the share of pixels that
    // differ clearly.
    const againstNative = async (other, look, model) => {
      const still = path.join(profile, `still-${look}.png`);
      const made = spawnSync(options.nuvhost, ['record', ...(model ? [model] : []), '-o', still, '--frames', '1', '--size', '640x480', '--look', look,
                                               '--settings-dir', path.join(profile, 'native-settings')],
                             {encoding: 'utf8'});
      expect(`nuvhost record: ${made.stderr}`, made.status === 0);
      return other.evaluate(async (png) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + png;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        const want = context.getImageData(0, 0, canvas.width, canvas.height).data;
        context.drawImage(document.getElementById('view'), 0, 0, canvas.width, canvas.height);
        const got = context.getImageData(0, 0, canvas.width, canvas.height).data;
        let sum = 0, clear = 0;
        for (let i = 0; i < want.length; i += 4) {
          let most = 0;
          for (let c = 0; c < 3; ++c) {
            const d = Math.abs(want[i + c] - got[i + c]);
            sum += d;
            most = Math.max(most, d);
          }
          if (most > 48) ++clear;
        }
        const view = document.getElementById('view');
        return {mean: sum / (want.length / 4 * 3), clear: clear / (want.length / 4),
                size: `${view.width}x${view.height} and ${image.width}x${image.height}`};
      }, fs.readFileSync(still).toString('base64'));
    };
    await check('the start view matches the native off-screen renderer\'s frame, in the technical and the studio look', async () => {
      const fresh = await browser.createBrowserContext();
      const other = await fresh.newPage();
      await other.setViewport({width: 640, height: 480 + 44, deviceScaleFactor: 1});
      await other.goto(url);
      await other.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2, {timeout: 30000});
      // The page plays in play's look, the technical one; s turns to the studio one, record's.
      const technical = await againstNative(other, 'technical');
      await other.focus('#view');
      await other.keyboard.press('s');
      await other.waitForFunction((from) => window.nuv.frames > from + 2, {timeout: 20000},
                                  await other.evaluate(() => window.nuv.frames));
      const look = await other.evaluate(() => JSON.parse(Module.state()).look);
      const pressed = await other.$eval('#look', (b) => b.getAttribute('aria-pressed'));
      const studio = await againstNative(other, 'studio');
      await fresh.close();
      expect(`sizes ${technical.size}`, technical.size === '640x480 and 640x480');
      expect(`look ${look} after s, its button pressed ${pressed}`, look === 'studio' && pressed === 'true');
      // The stated tolerance: a mean of at most 1 level of 255, and at most 0.5 % of the pixels
      // off by more than 48 levels in a channel (edges a GL smooths otherwise).
      for (const [name, difference] of [['technical', technical], ['studio', studio]]) {
        console.log(`# the page's frame against nuvhost's, ${name} look: mean difference ${difference.mean.toFixed(2)} levels, ` +
                    `${(difference.clear * 100).toFixed(2)} % of pixels off by more than 48`);
        expect(`${name}: mean difference ${difference.mean.toFixed(2)}, ${(difference.clear * 100).toFixed(2)} % clearly off`,
               difference.mean <= 1 && difference.clear <= 0.005);
      }
    });
    await check('a transmissive pane shows the quad behind it, as nuvhost draws it, in both looks', async () => {
      const fresh = await browser.createBrowserContext();
      const other = await fresh.newPage();
      // The GL's own complaints come as the console's warnings.
      const complaints = [];
      other.on('console', (line) => { if (/GL_|WebGL/.test(line.text())) complaints.push(line.text()); });
      await other.setViewport({width: 640, height: 480 + 44, deviceScaleFactor: 1});
      await other.goto(url + '?model=glass.gltf');
      await other.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2, {timeout: 30000});
      await other.evaluate(() => window.nuv.ready);
      // How many pixels of the view are red, the colour of the quad through the pane only.
      const red = () => other.evaluate(() => {
        const view = document.getElementById('view');
        const canvas = document.createElement('canvas');
        canvas.width = view.width;
        canvas.height = view.height;
        const context = canvas.getContext('2d');
        context.drawImage(view, 0, 0);
        const data = context.getImageData(0, 0, view.width, view.height).data;
        let count = 0;
        for (let i = 0; i < data.length; i += 4) count += data[i] > 120 && data[i + 1] < 60 && data[i + 2] < 60 ? 1 : 0;
        return count;
      });
      // The page's view is multisampled where the browser can: the copy's strictest case.
      const samples = await other.evaluate(() => document.getElementById('view').getContext('webgl2').getParameter(0x80a9));
      const seen = {};
      for (const look of ['technical', 'studio']) {
        if (look === 'studio') {
          await other.focus('#view');
          await other.keyboard.press('s');
        }
        await other.waitForFunction((from) => window.nuv.frames > from + 2, {timeout: 20000},
                                    await other.evaluate(() => window.nuv.frames));
        const text = await other.evaluate(() => {
          const box = document.getElementById('message');
          return box.hidden ? '' : document.getElementById('message-text').textContent;
        });
        seen[look] = {shown: await red(), text, difference: await againstNative(other, look, path.join(site, 'glass.gltf'))};
      }
      await fresh.close();
      expect(`GL complaints: ${complaints.join('; ')}`, complaints.length === 0);
      for (const [look, {shown, text, difference}] of Object.entries(seen)) {
        console.log(`# the glass pane in the ${look} look, ${samples} samples a pixel: ${shown} red pixels; against nuvhost's frame: ` +
                    `mean difference ${difference.mean.toFixed(2)} levels, ${(difference.clear * 100).toFixed(2)} % off by more than 48`);
        expect(`${look}: message "${text}"`, !text);
        // The pane covers some 17000 pixels. Dark there is a picture behind never copied; yellow
        // or grey an opaque pane; magenta a pane not drawn.
        expect(`${look}: ${shown} red pixels, not the quad seen through the pane`, shown > 10000);
        expect(`${look}: mean difference ${difference.mean.toFixed(2)}, ${(difference.clear * 100).toFixed(2)} % clearly off`,
               difference.mean <= 1 && difference.clear <= 0.005);
      }
    });
    await open();
    await check('the page starts paused at the beginning of the built-in scene', async () => {
      const s = await state();
      expect(`state ${s.state}, index ${s.index}`, s.state === 2 && s.index === 0);
      expect(`canvas ${await page.evaluate(() => document.getElementById('view').width)} wide`,
             (await page.evaluate(() => document.getElementById('view').width)) === 640);
    });
    await check('the view follows the page\'s size and pixel ratio', async () => {
      await page.setViewport({width: 500, height: 400, deviceScaleFactor: 2});
      await frames(3);
      const size = await page.$eval('#view', (v) => ({width: v.width, height: v.height, css: v.clientWidth, cssHeight: v.clientHeight}));
      expect(`canvas ${size.width}x${size.height} for ${size.css}x${size.cssHeight} CSS pixels`,
             size.width === 2 * size.css && size.height === 2 * size.cssHeight && size.css === 500);
      await page.setViewport({width: 640, height: 480, deviceScaleFactor: 1});
      await frames(3);
      expect('the canvas did not come back', (await page.$eval('#view', (v) => v.width)) === 640);
    });
    await check('play (a click on its button) turns the view', async () => {
      const before = await picture();
      await page.click('[data-action="play"]');
      await sleep(600);
      await frames(3);
      const s = await state();
      expect(`state ${s.state} after play`, s.state === 3);
      expect('the picture did not change while playing', (await picture()) !== before);
      expect(`index ${s.index}`, s.index > 0);
    });
    await check('pause (a click) stops the picture', async () => {
      await page.click('[data-action="pause"]');
      await frames(2);
      const still = await picture();
      const index = (await state()).index;
      await sleep(500);
      await frames(3);
      expect('the picture changed while paused', (await picture()) === still);
      expect('the index moved while paused', (await state()).index === index);
      expect('pause is not shown pressed',
             (await page.$eval('[data-action="pause"]', (b) => b.getAttribute('aria-pressed'))) === 'true');
    });
    await check('the window\'s keys: End, Home, Right, l, space', async () => {
      await page.focus('#view');
      await page.keyboard.press('End');
      expect(`index ${(await state()).index} after End`, (await state()).index === 100);
      await page.keyboard.press('Home');
      expect(`index ${(await state()).index} after Home`, (await state()).index === 0);
      await page.keyboard.press('ArrowRight');
      expect(`index ${(await state()).index} after Right`, (await state()).index > 0);
      const mode = (await state()).loopMode;
      await page.keyboard.press('l');
      expect('l left the loop mode as it was', (await state()).loopMode !== mode);
      await page.keyboard.press('Space');
      expect('space did not play', (await state()).state === 3);
      await page.keyboard.press('Space');
      expect('space did not pause', (await state()).state === 2);
    });
    await check('h shows the window\'s keys and Escape closes them', async () => {
      await page.focus('#view');
      await page.keyboard.press('h');
      const rows = await page.$$eval('#help-table tr', (trs) => trs.map((tr) => tr.textContent));
      expect('the help is not shown', await page.$eval('#help', (h) => !h.hidden));
      expect(`${rows.length} rows`, rows.some((r) => r.includes('play or pause the turn')));
      await page.keyboard.press('Escape');
      expect('Escape left the help open', await page.$eval('#help', (h) => h.hidden));
    });
    await check('the seek slider and the duration editor', async () => {
      await page.$eval('#seek', (slider) => {
        slider.value = '50';
        slider.dispatchEvent(new Event('input', {bubbles: true}));
      });
      expect(`index ${(await state()).index} after seeking to 50`, Math.abs((await state()).index - 50) <= 1);
      await page.click('#duration', {clickCount: 3});
      await page.keyboard.type('20');
      await page.keyboard.press('Enter');
      await frames(2);
      const s = await state();
      expect(`editor ${s.editor}, duration ${s.duration}`, s.editor === '20' && s.duration === 20);
      expect(`the bar shows ${await page.$eval('#progress', (o) => o.value)}`,
             (await page.$eval('#progress', (o) => o.value)).includes('/ 20.0 s'));
    });
    await check('a dropped model is shown', async () => {
      const before = await picture();
      await drop([{name: 'tetra.stl', bytes: [...Buffer.from(tetrahedron())]}]);
      await frames(3);
      const s = await state();
      expect(`model "${s.model}", message "${await message()}"`, s.model === 'tetra.stl' && !(await message()));
      expect('the picture did not change', (await picture()) !== before);
    });
    await check('an OBJ dropped with its MTL is shown in its materials\' colours', async () => {
      const before = await picture();
      const mtl = 'newmtl magenta\nKd 1 0 1\n';
      const obj = 'mtllib cube.mtl\nusemtl magenta\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n';
      await drop([{name: 'cube.obj', bytes: [...Buffer.from(obj)]}, {name: 'cube.mtl', bytes: [...Buffer.from(mtl)]}]);
      await frames(3);
      const s = await state();
      expect(`model "${s.model}", message "${await message()}"`, s.model === 'cube.obj' && !(await message()));
      expect('the picture did not change', (await picture()) !== before);
      const shown = await magenta();
      expect(`${shown} magenta pixels`, shown > 1000);
    });
    await check('a glTF dropped with its buffer and texture, picked without their folder, is drawn textured', async () => {
      // The glTF names textures/cyan.bmp; the files come side by side, as a multiple pick gives
      // them. Cyan is a colour nothing else of the view has.
      const files = square('square.bin', 'textures/cyan.bmp');
      await drop([{name: 'square.gltf', bytes: [...Buffer.from(files.gltf)]}, {name: 'square.bin', bytes: [...files.bin]},
                  {name: 'cyan.bmp', bytes: [...bmp(0, 255, 255)]}]);
      await frames(3);
      const s = await state();
      expect(`model "${s.model}", message "${await message()}"`, s.model === 'square.gltf' && !(await message()));
      const shown = await cyan();
      expect(`${shown} cyan pixels: the texture is not drawn`, shown > 1000);
    });
    await check('Draco and meshopt compressed cubes are shown', async () => {
      const cubes = compressedCubes(profile);
      for (const file of [cubes.draco, cubes.meshopt]) {
        const name = path.basename(file);
        await drop([{name, bytes: [...fs.readFileSync(file)]}]);
        await frames(3);
        const s = await state();
        expect(`model "${s.model}", message "${await message()}"`, s.model === name && !(await message()));
        const shown = await yellow();
        expect(`${name}: ${shown} yellow pixels`, shown > 1000);
      }
    });
    await check('a dropped PLY is shown', async () => {
      const ply = 'ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n' +
                  'property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n' +
                  '0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n';
      await drop([{name: 'tri.ply', bytes: [...Buffer.from(ply)]}]);
      await frames(2);
      const s = await state();
      expect(`model "${s.model}", message "${await message()}"`, s.model === 'tri.ply' && !(await message()));
    });
    await check('a damaged model gives the page\'s message and keeps the view', async () => {
      const before = await picture();
      await drop([{name: 'broken.glb', bytes: [...Buffer.from('glTF\x02\x00\x00\x00garbage that is no model')]}]);
      await frames(2);
      const text = await message();
      expect(`message "${text}"`, text.startsWith('broken.glb') && !text.includes('/models/'));
      expect('the model shown changed', (await state()).model === 'tri.ply');
      expect('the picture changed', (await picture()) === before);
    });
    await check('settings survive a reload', async () => {
      await page.reload();
      await page.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2, {timeout: 30000});
      const s = await state();
      expect(`duration ${s.duration} (editor ${s.editor}) after the reload`, s.editor === '20');
    });
    await check('a damaged settings file is set aside and told, and what it kept is read', async () => {
      await page.evaluate(() => new Promise((resolve) => {
        FS.writeFile('/settings/RenderingOptionsSettings.toml', 'TurntableDurationValue = 7.0\nbroken =\n');
        FS.syncfs(false, resolve);
      }));
      // Nothing saves over it as the page goes (the experience saves what it holds).
      await page.evaluate(() => { window.nuv.started = false; });
      await page.reload();
      await page.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2, {timeout: 30000});
      const s = await state();
      const text = await message();
      expect(`message "${text}"`, text.includes('RenderingOptionsSettings.toml') && text.includes(':2'));
      expect(`editor ${s.editor}`, s.editor === '7');
      const files = await page.evaluate(() => FS.readdir('/settings'));
      expect(`files ${files.join(' ')}`, files.some((f) => f.startsWith('RenderingOptionsSettings.toml.damaged-')));
      await page.click('#message-close');
    });
    await check('a left drag orbits the view and the next play turns from there', async () => {
      await page.goto(url);
      await page.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2, {timeout: 30000});
      const before = await picture();
      const box = await page.$eval('#view', (v) => { const r = v.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}; });
      await page.mouse.move(box.x + box.w / 2, box.y + box.h / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.w / 2 + 120, box.y + box.h / 2 + 20, {steps: 6});
      await page.mouse.up();
      await frames(2);
      const dragged = await picture();
      expect('the picture did not change', dragged !== before);
      await page.click('[data-action="play"]');
      await sleep(300);
      await frames(2);
      expect('play did not start after the drag', (await state()).state === 3);
      await page.click('[data-action="pause"]');
    });
    await check('the wheel zooms and a shift+drag pans', async () => {
      const box = await page.$eval('#view', (v) => { const r = v.getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y + r.height / 2}; });
      await page.mouse.move(box.x, box.y);
      const before = await picture();
      await page.mouse.wheel({deltaY: -300});
      await frames(2);
      const zoomed = await picture();
      expect('the wheel left the picture as it was', zoomed !== before);
      await page.keyboard.down('Shift');
      await page.mouse.down();
      await page.mouse.move(box.x + 60, box.y + 30, {steps: 4});
      await page.mouse.up();
      await page.keyboard.up('Shift');
      await frames(2);
      expect('the shift+drag left the picture as it was', (await picture()) !== zoomed);
    });
    await check('a finger\'s drag orbits the view', async () => {
      const before = await picture();
      const box = await page.$eval('#view', (v) => { const r = v.getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y + r.height / 2}; });
      await page.touchscreen.touchStart(box.x, box.y);
      for (let step = 1; step <= 6; ++step) await page.touchscreen.touchMove(box.x + step * 15, box.y);
      await page.touchscreen.touchEnd();
      await frames(2);
      expect('the picture did not change', (await picture()) !== before);
    });
    await check('the settings panel: o opens it, Validate applies, Cancel closes', async () => {
      await page.focus('#view');
      await page.keyboard.press('o');
      await frames(2);
      expect('the panel is not shown', await page.$eval('#panel', (p) => !p.hidden));
      expect(`title "${await page.$eval('#panel-title', (t) => t.textContent)}"`,
             (await page.$eval('#panel-title', (t) => t.textContent)) === 'Turntable settings');
      await page.click('#panel-DurationSpinBox', {clickCount: 3});
      await page.keyboard.type('30');
      await page.keyboard.press('Enter');
      await frames(2);
      expect('the duration field shows no 30', (await page.$eval('#panel-DurationSpinBox', (i) => i.value)) === '30');
      await page.click('#panel-ValidateButton');
      await frames(2);
      const s = await state();
      expect(`editor ${s.editor} after Validate`, s.editor === '30');
      if (await page.$eval('#panel', (p) => !p.hidden)) {
        await page.click('#panel-CancelButton');
        await frames(2);
      }
      expect('Cancel left the panel open', await page.$eval('#panel', (p) => p.hidden));
    });
    await check('?model= opens a model of the site with the files it names; another site\'s is refused', async () => {
      await openAt('?model=tetra.stl');
      expect(`model "${(await state()).model}"`, (await state()).model === 'tetra.stl');
      await openAt('?model=models/square/square.gltf');
      const shown = await cyan();
      expect(`model "${(await state()).model}", message "${await message()}", ${shown} cyan pixels`,
             (await state()).model === 'square.gltf' && !(await message()) && shown > 1000);
      await openAt('?model=models/square/quad.obj');
      const quad = await cyan();
      expect(`model "${(await state()).model}", message "${await message()}", ${quad} cyan pixels`,
             (await state()).model === 'quad.obj' && !(await message()) && quad > 1000);
      const asked = [];
      const note = (request) => asked.push(new URL(request.url()).pathname);
      page.on('request', note);
      await openAt('?model=models/square/escape.gltf');
      page.off('request', note);
      expect(`fetched ${asked.join(' ')}`, asked.includes('/models/square/escape.gltf') && !asked.includes('/tetra.stl'));
      expect(`message "${await message()}"`, (await message()).includes('../../tetra.stl'));
      await openAt('?model=models/square/lost.gltf');
      expect(`message "${await message()}"`, (await message()).includes('lost.gltf needs gone.bin'));
      await openAt('?model=' + encodeURIComponent('http://example.invalid/a.glb'));
      expect(`message "${await message()}"`, (await message()).includes('only models of this site'));
    });
    await check('the panel and the bar speak French to a French browser', async () => {
      const french = await browser.newPage();
      await french.evaluateOnNewDocument(() => {
        Object.defineProperty(navigator, 'languages', {get: () => ['fr-FR', 'fr']});
      });
      await french.goto(url);
      await french.waitForFunction(() => window.nuv && window.nuv.started && window.nuv.frames > 2, {timeout: 30000});
      await french.click('#settings');
      await french.waitForFunction(() => !document.getElementById('panel').hidden, {timeout: 10000});
      const title = await french.$eval('#panel-title', (t) => t.textContent);
      const bar = await french.evaluate(() => {
        const play = document.querySelector('[data-action="play"]');
        return {lang: document.documentElement.lang, label: play.getAttribute('aria-label'), tip: play.title,
                loop: document.getElementById('loop').getAttribute('aria-label'),
                look: document.getElementById('look').getAttribute('aria-label')};
      });
      await french.close();
      expect(`title "${title}"`, title === 'Réglages du plateau tournant');
      expect(`the bar's play button: ${JSON.stringify(bar)}`,
             bar.lang === 'fr' && bar.label === 'Lire' && bar.tip === 'Lire (Espace)' &&
             bar.loop === 'Mode de boucle : une fois' && bar.look === 'Rendu : technique');
    });
    await check('a PNG of the view and one turn recorded to WebM, named after the model', async () => {
      const download = async (button, type) => {
        await page.evaluate(() => { window.nuv.lastDownload = null; });
        await page.click(button);
        await page.waitForFunction(() => window.nuv.lastDownload, {timeout: 30000});
        return page.evaluate(async () => {
          const {blob, name} = window.nuv.lastDownload;
          const bytes = new Uint8Array(await blob.arrayBuffer());
          let text = '';
          for (const b of bytes) text += String.fromCharCode(b);
          return {name, data: btoa(text)};
        });
      };
      const png = await download('#picture');
      const pngBytes = Buffer.from(png.data, 'base64');
      expect(`name ${png.name}`, png.name === 'turntable.png');
      expect('not a PNG', pngBytes.subarray(1, 4).toString() === 'PNG' && pngBytes.length > 1000);
      // A turn of two seconds.
      await page.click('#duration', {clickCount: 3});
      await page.keyboard.type('2');
      await page.keyboard.press('Enter');
      const video = await download('#record');
      expect(`name ${video.name}`, video.name === 'turntable.webm');
      const file = path.join(profile, 'turn.webm');
      fs.writeFileSync(file, Buffer.from(video.data, 'base64'));
      const probe = spawnSync(options.ffprobe, ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
                                          'packet=pts_time', '-of', 'csv=p=0', file], {encoding: 'utf8'});
      expect(`ffprobe: ${probe.stderr}`, probe.status === 0);
      const times = probe.stdout.split('\n').filter((t) => t.trim()).map(Number);
      const last = Math.max(...times);
      expect(`${times.length} frames, the last at ${last} s`, times.length > 5 && last > 1.5 && last < 2.6);
    });
    await check('no script error on the page', async () => {
      expect(errors.join('; '), errors.length === 0);
    });
  } finally {
    await browser.close();
    server.kill('SIGTERM');
    fs.rmSync(profile, {recursive: true, force: true});
    fs.rmSync(site, {recursive: true, force: true});
  }
  const passed = results.filter((r) => r).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

main().catch((error) => {
  console.error(`PageTest.js: ${error.stack || error}`);
  process.exit(1);
});
