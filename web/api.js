// The studio's JSON API as the page uses it. Every call resolves to the
// answer's JSON or rejects with the server's message.

async function answer(response) {
  const text = await response.text();
  let body = {};
  try { body = text ? JSON.parse(text) : {}; } catch { body = { error: text }; }
  if (!response.ok) throw new Error(body.error || `HTTP ${response.status}`);
  return body;
}

function post(path, body) {
  return fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body ?? {}),
  }).then(answer);
}

function upload(path, field, files) {
  const form = new FormData();
  for (const file of files) form.append(field, file, file.name);
  return fetch(path, { method: 'POST', body: form }).then(answer);
}

export const api = {
  uploadPhotos: (files) => upload('/api/photos', 'photo', files),
  folder: () => fetch('/api/folder').then(answer),
  folderPhotoUrl: (name) => `/api/folder/photo?name=${encodeURIComponent(name)}`,
  pick: (names) => post('/api/folder/pick', { names }),
  make: (request) => post('/api/collages', request),
  open: (file, display) => {
    const query = `?width=${display.width}&height=${display.height}`;
    return upload(`/api/open${query}`, 'file', [file]);
  },
  status: (id) => fetch(`/api/collages/${id}`).then(answer),
  edit: (id, edit) => post(`/api/collages/${id}/edit`, edit),
  undo: (id) => post(`/api/collages/${id}/undo`),
  redo: (id) => post(`/api/collages/${id}/redo`),
  display: (id, display) => post(`/api/collages/${id}/display`, { display }),
  downloadUrl: (id, format) => `/api/collages/${id}/download?format=${format}`,
  close: (id) => fetch(`/api/collages/${id}`, { method: 'DELETE' }).then(answer),
};
