// The page around the turntable's program (nuvweb.js): the view's size, the bar, the keys and
// the pointer, models opened from files or ?model=URL, and the settings kept in the browser.
(() => {
'use strict';

const kSettingsDir = '/settings';
const kModelsDir = '/models';
// The bar's texts: the message catalogue the desktop's resources hold, in the browser's language.
const kBarTexts = 'NUVHostPlayerBar';
const kLoopKeys = {1: 'LoopOnce', 2: 'LoopLoop', 3: 'LoopBounce'};
const kLoopSigns = {1: '1\u00d7', 2: '\u21bb', 3: '\u21c4'};

const view = document.getElementById('view');
const bar = document.getElementById('bar');
const seek = document.getElementById('seek');
const duration = document.getElementById('duration');
const progress = document.getElementById('progress');
const loopButton = document.getElementById('loop');
const message = document.getElementById('message');

// What tests and other scripts of the page may look at.
const nuv = {ready: null, state: null, frames: 0, saves: 0, synced: 0};
window.nuv = nuv;

function say(text) {
  if (!text) return;
  document.getElementById('message-text').textContent = text;
  message.hidden = false;
}
function dismiss() { message.hidden = true; }
document.getElementById('message-close').addEventListener('click', dismiss);

let readyResolve;
nuv.ready = new Promise((resolve) => { readyResolve = resolve; });

// The settings folder lives in the browser's IndexedDB: read before the player starts, written
// back after each save.
let syncing = false, syncAgain = false;
function syncSettings() {
  if (syncing) { syncAgain = true; return; }
  syncing = true;
  FS.syncfs(false, (error) => {
    syncing = false;
    if (error) say('settings: cannot store them in this browser (' + error + ')');
    else nuv.synced++;
    if (syncAgain) { syncAgain = false; syncSettings(); }
  });
}

function pixelSize() {
  const ratio = window.devicePixelRatio || 1;
  return [Math.max(1, Math.round(view.clientWidth * ratio)),
          Math.max(1, Math.round(view.clientHeight * ratio))];
}

// A text of the bar's catalogue; `fallback` (the page's English) before the program runs.
function barText(key, fallback) {
  return (window.Module && Module.message && nuv.started && Module.message(kBarTexts, key)) || fallback;
}
// Each element's name (aria-label) and tooltip (title) from its data-msg key (Key and KeyTip),
// a tooltip alone from data-tip, its text from data-text.
function showTexts() {
  document.documentElement.lang = Module.language();
  for (const element of document.querySelectorAll('[data-msg]')) {
    element.setAttribute('aria-label', barText(element.dataset.msg, element.getAttribute('aria-label')));
    const tip = barText(element.dataset.msg + 'Tip', '');
    if (tip) element.title = tip;
  }
  for (const element of document.querySelectorAll('[data-tip]')) element.title = barText(element.dataset.tip, element.title);
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = barText(element.dataset.text, element.textContent);
}

// The view's look: the technical one, as play has it, or the studio one; recording takes the
// studio look, as record does, unless the person chose one.
const lookButton = document.getElementById('look');
let lookChosen = false;
function setLook(name) {
  say(Module.setLook(name));
  showState();
}
function nextLook() {
  lookChosen = true;
  setLook(nuv.state && nuv.state.look === 'studio' ? 'technical' : 'studio');
}
lookButton.addEventListener('click', nextLook);

function act(action) {
  say(Module.act(action));
}

function showState() {
  const text = Module.state();
  if (text === nuv.stateText) return;
  nuv.stateText = text;
  const state = JSON.parse(text);
  nuv.state = state;
  const playing = state.state === 1 || state.state === 3;
  bar.querySelector('[data-action="play"]').setAttribute('aria-pressed', String(state.state === 3));
  bar.querySelector('[data-action="playBack"]').setAttribute('aria-pressed', String(state.state === 1));
  bar.querySelector('[data-action="pause"]').setAttribute('aria-pressed', String(!playing));
  if (!seek.matches(':active')) seek.value = String(state.index);
  if (document.activeElement !== duration) duration.value = state.editor;
  // The two buttons of a state show a sign of it, and name it in their label and tooltip.
  const loopName = barText(kLoopKeys[state.loopMode], String(state.loopMode));
  loopButton.textContent = kLoopSigns[state.loopMode] || String(state.loopMode);
  loopButton.setAttribute('aria-label', barText('LoopMode', 'Loop mode') + barText('Separator', ': ') + loopName);
  loopButton.title = loopName + ' - ' + barText('LoopModeTip', '');
  const lookName = barText(state.look === 'studio' ? 'LookStudio' : 'LookTechnical', state.look);
  lookButton.setAttribute('aria-label', barText('Look', 'Look') + barText('Separator', ': ') + lookName);
  lookButton.title = lookName + ' - ' + barText('LookTip', '');
  lookButton.setAttribute('aria-pressed', String(state.look === 'studio'));
  if (state.renderError && state.renderError !== nuv.renderError) {
    nuv.renderError = state.renderError;
    say(state.renderError);
  }
  if (state.settingsReport && state.settingsReport !== nuv.settingsReport) {
    nuv.settingsReport = state.settingsReport;
    say(state.settingsReport);
  }
  const seconds = state.index / 100 * state.duration;
  progress.value = state.index + ' %  ' + seconds.toFixed(1) + ' / ' + state.duration.toFixed(1) + ' s';
}

function frame() {
  if (ended) return;
  const [width, height] = pixelSize();
  if (view.width !== width || view.height !== height) {
    view.width = width;
    view.height = height;
  }
  if (Module.frame(width, height)) {
    nuv.saves++;
    syncSettings();
  }
  nuv.frames++;
  showState();
  showPanel();
  requestAnimationFrame(frame);
}

// The settings panel, drawn from what the toolkit says of its controls: whatever the panel's
// style file builds, in its order, group boxes holding what they hold, labels in the language
// of the message catalogue the browser's language picks; the buttons that end it in one row with
// the standard buttons. Values are entered as the desktop dialog enters them: a number when
// its field is left or on Enter, a slider when let go, radio buttons, check boxes and buttons at
// once.
const panelBox = document.getElementById('panel');
function rowStart(controls) {
  let start = controls.length;
  while (start > 0 && controls[start - 1].kind === 'Button' && controls[start - 1].depth === 0) --start;
  return start;
}
// group: the group box holding the control (radio buttons of one box are one choice); context:
// the text that names a control without a label of its own (the label before it, its box's).
function controlElement(control, index, group, context) {
  const id = 'panel-' + (control.name || control.kind + index);
  const disabled = !control.enabled || (!control.property && !control.event &&
                                        control.kind !== 'Label' && control.kind !== 'GroupBox');
  const row = document.createElement('div');
  row.className = 'row';
  if (control.kind === 'Label') {
    row.textContent = control.label;
    return row;
  }
  if (control.kind === 'Button') {
    const button = document.createElement('button');
    button.type = 'button';
    button.id = id;
    button.textContent = control.label;
    button.disabled = disabled;
    button.addEventListener('click', () => say(Module.panelRaise(control.event)));
    return button;
  }
  const label = document.createElement('label');
  label.htmlFor = id;
  label.textContent = control.label;
  const input = document.createElement('input');
  input.id = id;
  input.disabled = disabled;
  input.dataset.property = control.property;
  if (control.kind === 'SpinBox' || control.kind === 'Slider') {
    input.type = control.kind === 'Slider' ? 'range' : 'number';
    if (control.minimum !== null) input.min = String(control.minimum);
    if (control.maximum !== null) input.max = String(control.maximum);
    input.step = 'any';
    input.value = String(control.value);
    if (!control.label && context) input.setAttribute('aria-label', context);
    const enter = () => {
      const value = Number(input.value);
      if (input.value.trim() === '' || !Number.isFinite(value)) { input.value = String(control.value); return; }
      say(Module.panelEnter(control.property, value));
    };
    input.addEventListener('change', enter);
    input.addEventListener('keydown', (event) => { if (event.key === 'Enter') input.blur(); });
    row.append(label, input);
    return row;
  }
  // RadioButton, CheckBox
  input.type = control.kind === 'RadioButton' ? 'radio' : 'checkbox';
  if (control.kind === 'RadioButton') input.name = 'panel-group-' + group;
  input.checked = control.value !== 0;
  input.addEventListener('change', () => {
    const value = control.kind === 'RadioButton' ? 1 : (input.checked ? 1 : 0);
    say(Module.panelEnter(control.property, value));
  });
  label.prepend(input);
  label.htmlFor = '';
  row.append(label);
  return row;
}
function showPanel() {
  const text = Module.panel();
  if (text === nuv.panelText) return;
  nuv.panelText = text;
  const panel = JSON.parse(text);
  nuv.panel = panel;
  if (!panel.open) {
    if (!panelBox.hidden) { panelBox.hidden = true; view.focus(); }
    return;
  }
  const focused = document.activeElement && panelBox.contains(document.activeElement) ? document.activeElement.id : null;
  const opening = panelBox.hidden;
  document.getElementById('panel-title').textContent = panel.title;
  panelBox.classList.toggle('compact', panel.compact === 1);
  const controls = Object.values(panel.controls);
  const body = document.getElementById('panel-body');
  body.replaceChildren();
  const boxes = [{depth: -1, element: body, index: -1, label: ''}];
  const end = rowStart(controls);
  let context = '';
  controls.slice(0, end).forEach((control, index) => {
    while (boxes.length > 1 && boxes[boxes.length - 1].depth >= control.depth) boxes.pop();
    if (!control.shown) return;
    const box = boxes[boxes.length - 1];
    const parent = box.element;
    if (control.kind === 'Label') context = control.label;
    else if (control.kind === 'GroupBox') context = control.label;
    if (control.kind === 'GroupBox') {
      const fieldset = document.createElement('fieldset');
      fieldset.disabled = !control.enabled;
      const legend = document.createElement('legend');
      legend.textContent = control.label;
      fieldset.append(legend);
      parent.append(fieldset);
      boxes.push({depth: control.depth, element: fieldset, index});
    } else {
      parent.append(controlElement(control, index, box.index, context));
    }
  });
  const row = document.getElementById('panel-row');
  row.replaceChildren();
  controls.slice(end).forEach((control, index) => { if (control.shown) row.append(controlElement(control, end + index, -1, '')); });
  for (const button of Object.values(panel.buttons)) {
    const element = document.createElement('button');
    element.type = 'button';
    element.id = 'panel-StandardButton.' + button.name;
    element.textContent = button.text;
    element.addEventListener('click', () => say(Module.panelButton(button.name)));
    row.append(element);
  }
  panelBox.hidden = false;
  const again = focused && document.getElementById(focused);
  if (again) again.focus();
  else if (opening) { const first = panelBox.querySelector('input:not(:disabled), button'); if (first) first.focus(); }
}
document.getElementById('panel-close').addEventListener('click', () => say(Module.panelClose(false)));
document.getElementById('settings').addEventListener('click', () => say(Module.openSettings()));

// Recording from the page: the view as a PNG, and one turn as a WebM video through the canvas's
// stream, each offered as a download named after the model. The last one made is kept for
// scripts of the page (nuv.lastDownload).
function baseName() {
  const model = nuv.state && nuv.state.model;
  return model ? model.replace(/\.[^.]*$/, '') || 'model' : 'turntable';
}
function offer(blob, name) {
  nuv.lastDownload = {blob, name};
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
document.getElementById('picture').addEventListener('click', () => {
  view.toBlob((blob) => { if (blob) offer(blob, baseName() + '.png'); else say('picture: the browser made none'); }, 'image/png');
});
let recorder = null;
function stopRecording() {
  if (recorder && recorder.state !== 'inactive') recorder.stop();
}
document.getElementById('record').addEventListener('click', () => {
  if (recorder) { stopRecording(); return; }
  if (typeof MediaRecorder === 'undefined' || !view.captureStream) { say('record: this browser cannot record the view'); return; }
  const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'].find((t) => MediaRecorder.isTypeSupported(t));
  if (!type) { say('record: this browser records no WebM video'); return; }
  const name = baseName() + '.webm';
  const seconds = nuv.state ? nuv.state.duration : 10;
  const chunks = [];
  const button = document.getElementById('record');
  // One turn from its beginning: the turn is put at its start, then played while the view's
  // stream is recorded for the turn's duration.
  act('goToBegin');
  const lookBefore = nuv.state ? nuv.state.look : 'technical';
  if (!lookChosen) setLook('studio');
  recorder = new MediaRecorder(view.captureStream(60), {mimeType: type});
  recorder.ondataavailable = (event) => { if (event.data.size) chunks.push(event.data); };
  recorder.onstop = () => {
    recorder = null;
    button.setAttribute('aria-pressed', 'false');
    act('pause');
    if (!lookChosen) setLook(lookBefore);
    offer(new Blob(chunks, {type: 'video/webm'}), name);
  };
  recorder.start(250);
  button.setAttribute('aria-pressed', 'true');
  act('play');
  setTimeout(stopRecording, seconds * 1000);
});

// The bar: each button is its action; the slider seeks; the editor takes a whole number of
// seconds on Enter or when it loses the focus.
bar.addEventListener('click', (event) => {
  const button = event.target.closest('button[data-action]');
  if (button) act(button.dataset.action);
});
seek.addEventListener('input', () => say(Module.seek(Number(seek.value))));
function enterDuration() {
  if (duration.value !== (nuv.state && nuv.state.editor)) say(Module.enterDuration(duration.value.trim()));
}
duration.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') { enterDuration(); duration.blur(); }
  if (event.key === 'Escape') { duration.value = nuv.state ? nuv.state.editor : ''; duration.blur(); }
  event.stopPropagation();
});
duration.addEventListener('change', enterDuration);

// The window's keys (nuvhost --help lists them).
const kNamedKeys = {ArrowLeft: 'stepBackward', ArrowRight: 'stepForward', Home: 'goToBegin', End: 'goToEnd'};
document.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const target = event.target;
  if (target instanceof HTMLInputElement && target.type !== 'range') {
    if (event.key === 'Escape' && target.closest('#panel')) say(Module.panelClose(true));
    return;
  }
  // A focused button takes Enter and Space as its own press.
  if (target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
  // The slider takes the arrows, Home and End as its own.
  if (target === seek && event.key in kNamedKeys) return;
  let handled = true;
  if (event.key in kNamedKeys) act(kNamedKeys[event.key]);
  else if (event.key === 'h' || event.key === '?' || event.key === 'F1') toggleHelp();
  else if (event.key === 'Escape') {
    // What came last goes first: the help, the message, then the panel.
    if (!help.hidden) toggleHelp();
    else if (!message.hidden) dismiss();
    else if (!panelBox.hidden) say(Module.panelClose(true));
  }
  else if (event.key === 'o' || event.key === 'O') say(Module.openSettings());
  else if (event.key === 's' || event.key === 'S') nextLook();
  else if (event.key === 'f' || event.key === 'F11') {
    if (document.fullscreenElement) document.exitFullscreen(); else document.documentElement.requestFullscreen();
  } else if (event.key.length === 1) { say(Module.key(event.key)); handled = ['+', '-', '=', '_', ' ', 'b', 'B', 'l', 'L', 'u', 'U', 'g', 'G', 'a', 'A', 'r', 'R'].includes(event.key); }
  else handled = false;
  if (handled) event.preventDefault();
});

// The help: the window's table of keys and mouse, which nuvhost --help lists too.
const help = document.getElementById('help');
function toggleHelp() {
  const table = document.getElementById('help-table');
  if (!table.rows.length) {
    for (const [input, does] of JSON.parse(Module.bindings())) {
      const row = table.insertRow();
      row.insertCell().textContent = input;
      row.insertCell().textContent = does;
    }
  }
  help.hidden = !help.hidden;
}

// The pointer: a left drag orbits, a middle or shift+left drag pans, the wheel zooms, a double
// click frames the model; on a touch screen one finger orbits, two pan and pinch.
const pointers = new Map();
let pinch = null;
view.addEventListener('pointerdown', (event) => {
  view.setPointerCapture(event.pointerId);
  pointers.set(event.pointerId, {x: event.clientX, y: event.clientY, button: event.button, shift: event.shiftKey});
  pinch = null;
  view.focus();
});
view.addEventListener('pointermove', (event) => {
  const last = pointers.get(event.pointerId);
  if (!last) return;
  const dx = event.clientX - last.x, dy = event.clientY - last.y;
  if (pointers.size === 2) {
    const [a, b] = [...pointers.values()];
    const other = a === last ? b : a;
    const spread = Math.hypot(event.clientX - other.x, event.clientY - other.y);
    if (pinch !== null && pinch > 0) Module.zoom(Math.log(spread / pinch) * 10);
    pinch = spread;
    Module.drag(dx / 2, dy / 2, true, view.clientHeight);
  } else if (dx !== 0 || dy !== 0) {
    Module.drag(dx, dy, last.button === 1 || last.shift, view.clientHeight);
  }
  last.x = event.clientX;
  last.y = event.clientY;
});
function pointerEnd(event) { pointers.delete(event.pointerId); pinch = null; }
view.addEventListener('pointerup', pointerEnd);
view.addEventListener('pointercancel', pointerEnd);
view.addEventListener('wheel', (event) => {
  event.preventDefault();
  const lines = event.deltaMode === 1 ? event.deltaY / 3 : event.deltaY / 100;
  Module.zoom(-lines);
}, {passive: false});
view.addEventListener('dblclick', () => act('frameModel'));
view.addEventListener('contextmenu', (event) => event.preventDefault());

// Models: the files of one pick, drop or address go into one folder, at their paths in the
// dropped folder (or side by side), so that a glTF finds its buffers and images and an OBJ its
// materials and their textures where the model says; the model is the file of a model's type
// nearest the top.
const kModelTypes = ['.glb', '.gltf', '.obj', '.stl', '.ply'];
function isModel(name) { return kModelTypes.some((type) => name.toLowerCase().endsWith(type)); }
function baseOf(name) { return name.slice(name.lastIndexOf('/') + 1); }
function folderOf(name) { return name.slice(0, name.lastIndexOf('/') + 1); }
// A relative path as the page's file system takes it; null for one that leaves its folder
// (the reader refuses those, and names them).
function cleanPath(name) {
  const parts = [];
  for (const part of name.replace(/\\/g, '/').split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') return null;
    parts.push(part);
  }
  return parts.length ? parts.join('/') : null;
}
// A name with an address of its own (http:, file:, ...): no file beside the model, the reader's
// to refuse or find.
function isAddress(name) { return /^[a-z][a-z0-9+.-]*:/i.test(name); }
const decoder = new TextDecoder();
// The files a model names, relative to its own folder, in the order it needs them:
// [{path, by}] (by: the file that names it). A .gltf's and a .glb's buffers and images (not
// data: URIs, which it holds itself), an OBJ's material libraries; an MTL's diffuse textures,
// the ones the reader draws.
function referencesOf(name, bytes) {
  const lower = name.toLowerCase();
  const found = [];
  const add = (path) => { if (path && !found.some((r) => r.path === path)) found.push({path, by: baseOf(name)}); };
  let json = null;
  try {
    if (lower.endsWith('.gltf')) json = JSON.parse(decoder.decode(bytes));
    else if (lower.endsWith('.glb') && bytes.length >= 20) {
      const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const length = data.getUint32(12, true);
      if (data.getUint32(16, true) === 0x4e4f534a && 20 + length <= bytes.length) json = JSON.parse(decoder.decode(bytes.subarray(20, 20 + length)));
    }
  } catch (error) { return found; }  // the reader says what is wrong with it
  if (json) {
    for (const item of [...(Array.isArray(json.buffers) ? json.buffers : []), ...(Array.isArray(json.images) ? json.images : [])]) {
      if (!item || typeof item.uri !== 'string' || /^data:/i.test(item.uri)) continue;
      let path = item.uri;
      try { path = decodeURIComponent(path); } catch (error) { /* as written */ }
      add(path);
    }
    return found;
  }
  const text = lower.endsWith('.obj') || lower.endsWith('.mtl') ? decoder.decode(bytes) : '';
  for (const line of text.split(/\r?\n/)) {
    const words = line.trim().split(/\s+/);
    if (words[0] === 'mtllib') words.slice(1).forEach(add);
    else if (words[0] === 'map_Kd' && words.length > 1) add(words[words.length - 1]);
  }
  return found;
}

let loads = 0;
// files: [{name (its path among the files given), bytes}]; missing: what could not be fetched
// ([{path, by, why}]), told with the reader's answer.
function loadFiles(files, missing = []) {
  const models = files.filter((file) => isModel(file.name));
  models.sort((a, b) => a.name.split('/').length - b.name.split('/').length);
  const main = models[0];
  if (!main) {
    say((files[0] ? baseOf(files[0].name) : 'the file') + ': not a model this page reads (glTF, GLB, OBJ, STL, PLY)');
    return;
  }
  const folder = kModelsDir + '/' + (++loads);
  const written = new Map();
  const write = (path, bytes) => {
    const at = folder + '/' + path;
    FS.mkdirTree(at.slice(0, at.lastIndexOf('/')));
    FS.writeFile(at, bytes);
    written.set(path.toLowerCase(), bytes);
  };
  for (const file of files) {
    const path = cleanPath(file.name);
    if (path) write(path, file.bytes);
  }
  // What the model names where it is not: a file of that name given beside it (files picked
  // together come without their folders) takes its place; else it is missing.
  const mainPath = cleanPath(main.name) || baseOf(main.name);
  const pending = referencesOf(mainPath, main.bytes);
  const absent = [...missing];
  for (let i = 0; i < pending.length; ++i) {
    const path = isAddress(pending[i].path) ? null : cleanPath(folderOf(mainPath) + pending[i].path);
    if (!path) continue;
    let bytes = written.get(path.toLowerCase());
    if (!bytes) {
      const same = files.find((file) => baseOf(file.name).toLowerCase() === baseOf(path).toLowerCase());
      if (same) { bytes = same.bytes; write(path, bytes); }
    }
    if (!bytes) {
      if (!absent.some((m) => m.path === pending[i].path)) absent.push({path: pending[i].path, by: pending[i].by, why: 'not among the files given'});
      continue;
    }
    if (path.toLowerCase().endsWith('.mtl')) pending.push(...referencesOf(path, bytes).filter((r) => !pending.some((p) => p.path === r.path)));
  }
  const error = Module.loadModel(folder + '/' + mainPath);
  const missingText = absent.map((m) => m.by + ' needs ' + m.path + ', ' + m.why).join('; ');
  nuv.missing = absent.map((m) => m.path);
  // The folder's name is ours, not the person's: say the file's name alone.
  // The reader's answer is left out where it only says again that a missing file is missing.
  const readerText = error ? error.split(folder + '/').join('') : '';
  const again = readerText && absent.some((m) => readerText.includes(m.path));
  const told = [missingText, again ? '' : readerText].filter((t) => t).join('\n');
  if (told) say(told);
  else dismiss();
  if (!error) document.title = baseOf(main.name) + ' - Turntable';
}
async function readFiles(list) {
  const files = [];
  for (const file of list) files.push({name: file.webkitRelativePath || file.name, bytes: new Uint8Array(await file.arrayBuffer())});
  return files;
}
// A drop's files, and the files of the folders dropped with their paths in them.
async function droppedFiles(transfer) {
  const entries = [...(transfer.items || [])].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter((e) => e);
  if (!entries.some((entry) => entry.isDirectory)) return readFiles(transfer.files);
  const files = [];
  const walk = async (entry, prefix) => {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      files.push({name: prefix + entry.name, bytes: new Uint8Array(await file.arrayBuffer())});
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (!batch.length) break;
        for (const child of batch) await walk(child, prefix + entry.name + '/');
      }
    }
  };
  for (const entry of entries) await walk(entry, '');
  return files;
}
document.getElementById('open').addEventListener('click', () => document.getElementById('file').click());
document.getElementById('file').addEventListener('change', async (event) => {
  loadFiles(await readFiles(event.target.files));
  event.target.value = '';
});
let dragDepth = 0;
window.addEventListener('dragenter', (event) => { event.preventDefault(); dragDepth++; document.getElementById('drop').hidden = false; });
window.addEventListener('dragleave', () => { if (--dragDepth <= 0) { dragDepth = 0; document.getElementById('drop').hidden = true; } });
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', async (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.getElementById('drop').hidden = true;
  if (event.dataTransfer && event.dataTransfer.files.length) loadFiles(await droppedFiles(event.dataTransfer));
});

// ?model=URL: a model of this page's own site only (another's would need its consent, and
// would show what it chose in our page), with the files it names, fetched from its own folder
// or below (never above it, never from another site).
async function loadFromAddress() {
  const address = new URLSearchParams(location.search).get('model');
  if (!address) return;
  let url;
  try { url = new URL(address, location.href); } catch (error) { say(address + ': not an address'); return; }
  if (url.origin !== location.origin) { say(address + ': only models of this site are opened'); return; }
  const fetchBytes = async (at) => {
    const response = await fetch(at);
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  };
  const name = decodeURIComponent(url.pathname.split('/').pop() || 'model');
  let bytes;
  try {
    bytes = await fetchBytes(url);
  } catch (error) {
    say(address + ': cannot be read (' + error.message + ')');
    return;
  }
  const files = [{name, bytes}];
  const missing = [];
  const folder = new URL('.', url);
  const pending = referencesOf(name, bytes);
  for (let i = 0; i < pending.length; ++i) {
    const path = isAddress(pending[i].path) ? null : cleanPath(pending[i].path);
    // A path above the folder is the reader's to refuse and name.
    if (!path) continue;
    const at = new URL(path.split('/').map(encodeURIComponent).join('/'), folder);
    if (at.origin !== folder.origin || !at.pathname.startsWith(folder.pathname)) continue;
    try {
      const got = await fetchBytes(at);
      files.push({name: path, bytes: got});
      if (path.toLowerCase().endsWith('.mtl')) pending.push(...referencesOf(path, got).filter((r) => !pending.some((p) => p.path === r.path)));
    } catch (error) {
      missing.push({path: pending[i].path, by: pending[i].by, why: 'cannot be fetched (' + error.message + ')'});
    }
  }
  loadFiles(files, missing);
}

// Leaving the page ends the experience, which saves the settings, and stores them.
let ended = false;
window.addEventListener('pagehide', () => {
  if (ended || !nuv.started) return;
  ended = true;
  Module.end();
  FS.syncfs(false, () => {});
});
// Back from the browser's page cache: the experience is over, so start afresh.
window.addEventListener('pageshow', (event) => { if (event.persisted) location.reload(); });

window.Module = {
  canvas: view,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized() {
    FS.mkdirTree(kSettingsDir);
    FS.mount(IDBFS, {}, kSettingsDir);
    FS.mkdirTree(kModelsDir);
    FS.syncfs(true, async (error) => {
      if (error) say('settings: cannot read them from this browser (' + error + ')');
      const [width, height] = pixelSize();
      view.width = width;
      view.height = height;
      const language = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
      const failure = Module.start('#view', kSettingsDir, language, width, height);
      if (failure) { say(failure); return; }
      nuv.started = true;
      showTexts();
      // ?look=studio starts in that look, as chosen.
      const look = new URLSearchParams(location.search).get('look');
      if (look) { lookChosen = true; setLook(look); }
      showState();
      requestAnimationFrame(frame);
      await loadFromAddress();
      readyResolve();
    });
  },
};
})();
