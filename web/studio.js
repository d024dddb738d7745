// The studio page: photos in, a collage made by the engine, and every edit
// done with the mouse on the open collage through the JSON API.
import { api } from './api.js';

const $ = (id) => document.getElementById(id);
const STAGES = ['decoding and ranking', 'regions of interest', 'layout', 'stitching'];
const ZOOM_STEP = 5;        // percent per wheel notch
const BUTTON_ZOOM = 10;     // percent per + or − press
const MAX_ZOOM = 50;
const DRAG_THRESHOLD = 4;   // display pixels before a press counts as a drag

const state = {
  photos: [],           // uploaded: {id, name, url}
  folderPicked: new Set(),
  size: '1080x1920',
  collage: null,        // the latest status of the open collage
  pending: 0,
  chain: Promise.resolve(),
  replaceIndex: -1,
};

// ---- messages -------------------------------------------------------------

function say(text, kind = '') {
  const status = $('status');
  status.textContent = text;
  status.className = `status ${kind}`;
}

function showStages(status) {
  const done = new Map((status?.stages ?? []).map((s) => [s.name, s.ms]));
  const list = $('stages');
  list.replaceChildren();
  let current = status && (status.state === 'making');
  for (const name of STAGES) {
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.textContent = name;
    item.append(label);
    if (done.has(name)) {
      item.classList.add('done');
      const time = document.createElement('span');
      time.textContent = `${Math.round(done.get(name))} ms`;
      item.append(time);
    } else if (current) {
      item.classList.add('now');
      current = false;
    }
    list.append(item);
  }
}

function busy(delta) {
  state.pending += delta;
  $('busy').hidden = state.pending === 0;
}

// ---- photos ---------------------------------------------------------------

function chosenCount() {
  return state.photos.length + state.folderPicked.size;
}

function refreshChosen() {
  const box = $('chosen');
  box.replaceChildren();
  for (const photo of state.photos) {
    const thumb = document.createElement('div');
    thumb.className = 'thumb';
    thumb.title = photo.name;
    const img = document.createElement('img');
    img.src = photo.url;
    img.alt = photo.name;
    const remove = document.createElement('button');
    remove.textContent = '×';
    remove.title = `Leave ${photo.name} out`;
    remove.addEventListener('click', () => {
      state.photos = state.photos.filter((p) => p !== photo);
      refreshChosen();
    });
    thumb.append(img, remove);
    box.append(thumb);
  }
  const count = chosenCount();
  $('chosen-note').textContent = count === 0 ? 'No photos yet.' : `${count} photo${count === 1 ? '' : 's'} chosen.`;
  $('make').disabled = count < 2;
  $('count').max = String(Math.max(2, count));
  if (!state.collage) say(count < 2 ? 'Add at least two photos.' : 'Ready to make the collage.');
}

async function uploadPhotos(files) {
  const images = [...files].filter((f) => f.type.startsWith('image/') || /\.(heic|heif|avif)$/i.test(f.name));
  if (images.length === 0) return [];
  busy(1);
  try {
    const answer = await api.uploadPhotos(images);
    return answer.photos.map((p, k) => ({ ...p, url: URL.createObjectURL(images[k]) }));
  } catch (error) {
    say(error.message, 'error');
    return [];
  } finally {
    busy(-1);
  }
}

async function addChosen(files) {
  const uploaded = await uploadPhotos(files);
  state.photos.push(...uploaded);
  refreshChosen();
}

async function showFolder() {
  let listing;
  try { listing = await api.folder(); } catch { return; }
  if (!listing.enabled || listing.photos.length === 0) return;
  $('folder').hidden = false;
  const box = $('folder-list');
  for (const name of listing.photos) {
    const thumb = document.createElement('div');
    thumb.className = 'thumb pickable';
    thumb.title = name;
    const img = document.createElement('img');
    img.src = api.folderPhotoUrl(name);
    img.alt = name;
    img.loading = 'lazy';
    thumb.append(img);
    thumb.addEventListener('click', () => {
      if (state.folderPicked.has(name)) state.folderPicked.delete(name);
      else state.folderPicked.add(name);
      thumb.classList.toggle('picked', state.folderPicked.has(name));
      refreshChosen();
    });
    box.append(thumb);
  }
}

// ---- making and opening ---------------------------------------------------

// The box the preview is fitted into, in device pixels.
function displayBox() {
  const stage = $('stage');
  const ratio = window.devicePixelRatio || 1;
  return {
    width: Math.max(64, Math.round((stage.clientWidth - 48) * ratio)),
    height: Math.max(64, Math.round((stage.clientHeight - 48) * ratio)),
  };
}

function canvasSize() {
  if (state.size !== 'custom') return state.size.split('x').map(Number);
  return [Number($('width').value), Number($('height').value)];
}

async function follow(status) {
  showStages(status);
  while (status.state === 'waiting' || status.state === 'making') {
    say(status.state === 'waiting' ? 'Waiting: another collage is being made…' : 'Making the collage…',
        status.state === 'waiting' ? 'waiting' : '');
    await new Promise((resolve) => setTimeout(resolve, 150));
    status = await api.status(status.id);
    showStages(status);
  }
  if (status.state === 'failed') throw new Error(status.error);
  await show(status);
  say('Drag a photo onto another to swap, drag inside to pan, wheel to zoom.');
}

async function make() {
  $('make').disabled = true;
  busy(1);
  try {
    let ids = state.photos.map((p) => p.id);
    if (state.folderPicked.size > 0) {
      const picked = await api.pick([...state.folderPicked]);
      ids = ids.concat(picked.photos.map((p) => p.id));
    }
    const [width, height] = canvasSize();
    const request = {
      photos: ids, width, height,
      faces: $('faces').checked, blend: $('blend').checked, display: displayBox(),
      layout: $('arrange').checked ? 'faces' : 'grid',
    };
    if ($('count').value) request.count = Number($('count').value);
    await follow(await api.make(request));
  } catch (error) {
    say(error.message, 'error');
  } finally {
    busy(-1);
    $('make').disabled = chosenCount() < 2;
  }
}

async function openFile(file) {
  busy(1);
  try {
    await follow(await api.open(file, displayBox()));
  } catch (error) {
    say(error.message, 'error');
  } finally {
    busy(-1);
  }
}

// ---- showing the collage --------------------------------------------------

function loadImage(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('the preview did not load'));
    img.src = url;
  });
}

function fitFrame() {
  const status = state.collage;
  if (!status) return 1;
  const { width, height } = status.collage.canvas;
  const stage = $('stage');
  const scale = Math.min((stage.clientWidth - 48) / width, (stage.clientHeight - 48) / height);
  const frame = $('frame');
  frame.style.width = `${Math.round(width * scale)}px`;
  frame.style.height = `${Math.round(height * scale)}px`;
  return scale;
}

async function show(status) {
  await loadImage(status.preview.url);   // swap only once the new image is there
  // A collage made or opened anew replaces the one shown: the server may let it go.
  if (state.collage && state.collage.id !== status.id) api.close(state.collage.id).catch(() => {});
  state.collage = status;
  $('empty').hidden = true;
  $('frame').hidden = false;
  $('collage').src = status.preview.url;
  renderCells();
  $('frame').dataset.version = String(status.version);
  $('frame').dataset.id = status.id;
  $('undo').disabled = status.undo === 0;
  $('redo').disabled = status.redo === 0;
  $('add').disabled = false;
  for (const format of ['jpeg', 'png']) {
    const link = $(`download-${format}`);
    link.href = api.downloadUrl(status.id, format);
    link.classList.remove('disabled');
  }
}

function tool(symbol, title, action) {
  const button = document.createElement('button');
  button.textContent = symbol;
  button.title = title;
  button.addEventListener('pointerdown', (event) => event.stopPropagation());
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    action();
  });
  return button;
}

function renderCells() {
  const scale = fitFrame();
  const cells = $('cells');
  cells.replaceChildren();
  state.collage.collage.photos.forEach((record, index) => {
    const cell = document.createElement('div');
    cell.className = 'cell';
    cell.dataset.index = String(index);
    cell.dataset.name = record.path;
    Object.assign(cell.style, {
      left: `${record.cell.x * scale}px`, top: `${record.cell.y * scale}px`,
      width: `${record.cell.width * scale}px`, height: `${record.cell.height * scale}px`,
    });
    const label = document.createElement('span');
    label.className = 'label';
    label.textContent = `${record.path} · cell ${index}`;
    const tools = document.createElement('div');
    tools.className = 'tools';
    tools.append(
      tool('−', 'Zoom out', () => edit({ op: 'zoom', i: index, step: BUTTON_ZOOM })),
      tool('+', 'Zoom in', () => edit({ op: 'zoom', i: index, step: -BUTTON_ZOOM })),
      tool('⇆', 'Replace this photo', () => { state.replaceIndex = index; $('replace-file').click(); }),
      tool('×', 'Delete this photo', () => edit({ op: 'delete', i: index })),
    );
    cell.append(label, tools);
    attachGestures(cell, index, record);
    cells.append(cell);
  });
}

// ---- editing --------------------------------------------------------------

// Runs `work` after every edit sent before it, so the collage's edits keep their order.
function enqueue(work) {
  busy(1);
  state.chain = state.chain.then(work).catch((error) => say(error.message, 'error')).finally(() => busy(-1));
  return state.chain;
}

function edit(request) {
  if (!state.collage) return Promise.resolve();
  const id = state.collage.id;
  return enqueue(async () => show(await api.edit(id, request)));
}

function undo() {
  if (state.collage) enqueue(async () => show(await api.undo(state.collage.id)));
}

function redo() {
  if (state.collage) enqueue(async () => show(await api.redo(state.collage.id)));
}

function cellAt(x, y) {
  return document.elementsFromPoint(x, y).find((el) => el.classList?.contains('cell'));
}

function attachGestures(cell, index, record) {
  const pointers = new Map();
  let start = null;
  let pinch = null;
  let target = null;

  const clearTarget = () => {
    target?.classList.remove('target');
    target = null;
  };

  cell.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    cell.setPointerCapture(event.pointerId);
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = Math.hypot(a.x - b.x, a.y - b.y);
      start = null;
      return;
    }
    start = { x: event.clientX, y: event.clientY, moved: false };
  });

  cell.addEventListener('pointermove', (event) => {
    if (!pointers.has(event.pointerId)) return;
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (!start) return;
    const dx = event.clientX - start.x;
    const dy = event.clientY - start.y;
    if (!start.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
    start.moved = true;
    cell.classList.add('dragging');
    const over = cellAt(event.clientX, event.clientY);
    if (over !== target) {
      clearTarget();
      if (over && over !== cell) {
        target = over;
        target.classList.add('target');
      }
    }
    showTip(target ? `Swap with ${target.dataset.name}` : 'Release to pan the photo');
  });

  const finish = (event) => {
    if (!pointers.has(event.pointerId)) return;
    pointers.delete(event.pointerId);
    cell.classList.remove('dragging');
    showTip(null);
    if (pinch !== null) {
      const [a] = [...pointers.values(), { x: event.clientX, y: event.clientY }];
      const distance = Math.hypot(a.x - event.clientX, a.y - event.clientY) || pinch;
      const step = Math.round((1 - distance / pinch) * MAX_ZOOM);
      pinch = null;
      if (step !== 0) edit({ op: 'zoom', i: index, step: clamp(step) });
      return;
    }
    const began = start;
    start = null;
    const swapWith = target;
    clearTarget();
    if (!began?.moved || event.type === 'pointercancel') return;
    if (swapWith) {
      edit({ op: 'swap', i: index, j: Number(swapWith.dataset.index) });
      return;
    }
    // The ROI moves the way the pointer went, in the photo's own pixels.
    const perDisplayPixel = record.roi.width / cell.clientWidth;
    const dx = Math.round((event.clientX - began.x) * perDisplayPixel);
    const dy = Math.round((event.clientY - began.y) * perDisplayPixel);
    if (dx !== 0 || dy !== 0) edit({ op: 'pan', i: index, dx, dy });
  };
  cell.addEventListener('pointerup', finish);
  cell.addEventListener('pointercancel', finish);

  let wheelSteps = 0;
  let wheelTimer = null;
  cell.addEventListener('wheel', (event) => {
    event.preventDefault();
    wheelSteps += Math.sign(event.deltaY) * ZOOM_STEP;   // down shows more, up zooms in
    clearTimeout(wheelTimer);
    wheelTimer = setTimeout(() => {
      const step = clamp(wheelSteps);
      wheelSteps = 0;
      if (step !== 0) edit({ op: 'zoom', i: index, step });
    }, 160);
  }, { passive: false });

  cell.addEventListener('dragover', (event) => {
    if (!event.dataTransfer?.types.includes('Files')) return;
    event.preventDefault();
    cell.classList.add('drop-file');
  });
  cell.addEventListener('dragleave', () => cell.classList.remove('drop-file'));
  cell.addEventListener('drop', async (event) => {
    event.preventDefault();
    event.stopPropagation();
    cell.classList.remove('drop-file');
    replaceWith(index, event.dataTransfer.files);
  });
}

function clamp(step) {
  return Math.max(-MAX_ZOOM, Math.min(MAX_ZOOM, step));
}

function showTip(text) {
  const tip = $('tip');
  tip.hidden = !text;
  if (text) tip.textContent = text;
}

async function replaceWith(index, files) {
  const [photo] = await uploadPhotos([...files].slice(0, 1));
  if (photo) edit({ op: 'replace', i: index, photo: photo.id });
}

async function addPhoto(files) {
  const [photo] = await uploadPhotos([...files].slice(0, 1));
  if (photo) edit({ op: 'add', photo: photo.id });
}

// ---- wiring ---------------------------------------------------------------

function wire() {
  const drop = $('drop');
  $('files').addEventListener('change', (event) => {
    addChosen(event.target.files);
    event.target.value = '';
  });
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    addChosen(event.dataTransfer.files);
  });
  // Files dropped anywhere else must not make the browser leave the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  for (const preset of document.querySelectorAll('.preset')) {
    preset.addEventListener('click', () => {
      document.querySelectorAll('.preset').forEach((p) => p.classList.toggle('active', p === preset));
      state.size = preset.dataset.size;
      $('custom-size').hidden = state.size !== 'custom';
    });
  }
  $('make').addEventListener('click', make);
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('add').addEventListener('click', () => $('add-file').click());
  $('add-file').addEventListener('change', (event) => {
    addPhoto(event.target.files);
    event.target.value = '';
  });
  $('replace-file').addEventListener('change', (event) => {
    replaceWith(state.replaceIndex, event.target.files);
    event.target.value = '';
  });
  $('open').addEventListener('click', () => $('open-file').click());
  $('open-file').addEventListener('change', (event) => {
    if (event.target.files[0]) openFile(event.target.files[0]);
    event.target.value = '';
  });

  window.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.target.tagName === 'INPUT') return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) undo();
    else if ((key === 'z' && event.shiftKey) || key === 'y') redo();
    else return;
    event.preventDefault();
  });

  let resizeTimer = null;
  window.addEventListener('resize', () => {
    if (!state.collage) return;
    renderCells();
    clearTimeout(resizeTimer);
    const id = state.collage.id;
    resizeTimer = setTimeout(() => enqueue(async () => show(await api.display(id, displayBox()))), 250);
  });
}

wire();
refreshChosen();
showStages(null);
showFolder();
