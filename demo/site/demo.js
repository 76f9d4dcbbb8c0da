'use strict';

const $ = (id) => document.getElementById(id);

function show(id, text, tone) {
  const output = $(id);
  output.textContent = text;
  output.dataset.tone = tone || '';
}

function describe(value) {
  if (value instanceof Error) return `${value.name}: ${value.message}`;
  return typeof value === 'string' ? value : JSON.stringify(value);
}

// The live log, newest first, bounded so that a long resize does not grow it forever.
const LOG_LIMIT = 40;
function log(text) {
  const item = document.createElement('li');
  const time = new Date().toLocaleTimeString();
  item.innerHTML = '<time></time> <span></span>';
  item.firstChild.textContent = time;
  item.lastChild.textContent = text;
  $('log').prepend(item);
  while ($('log').children.length > LOG_LIMIT) $('log').lastChild.remove();
}

// Identity.
$('user-agent').textContent = navigator.userAgent;
$('is-kavra').textContent = String(window.isKavra);
$('internals').textContent = window.__KAVRA_INTERNALS__
  ? 'installed (the shell put its page scripts into this page)'
  : 'absent';

// A command call from a remote page: refused by the shell.
$('ask-version').addEventListener('click', async () => {
  show('version-result', 'asking…');
  try {
    const version = await window.__KAVRA_INTERNALS__.invoke('plugin:app|version');
    show('version-result', `answered: ${describe(version)}`, 'ok');
  } catch (error) {
    show('version-result', `refused: ${describe(error)}`, 'refused');
  }
});

// The link-click script does not wait for its open request, so the shell's
// refusal arrives as an unhandled rejection.
window.addEventListener('unhandledrejection', (event) => {
  show('link-result', `refused: ${describe(event.reason)}`, 'refused');
  log(`unhandled rejection: ${describe(event.reason)}`);
  event.preventDefault();
});
// Registered after the shell's link-click listener, so it sees that one's verdict.
window.addEventListener('click', (event) => {
  if (!event.target.closest || !event.target.closest('a[target="_blank"]')) return;
  log(`link clicked; ${event.defaultPrevented ? 'the shell took the click' : 'the page follows it'}`);
});

// File input.
$('files').addEventListener('change', (event) => {
  const names = Array.from(event.target.files, (file) => `${file.name} (${file.size} bytes)`);
  show('files-result', names.length ? names.join(', ') : 'the chooser was cancelled', names.length ? 'ok' : '');
  log(`file input: ${names.length} file(s)`);
});

// Drop zone: the page sees drags of text; file drops stay with the shell.
const zone = $('drop-zone');
zone.addEventListener('dragover', (event) => {
  event.preventDefault();
  zone.classList.add('over');
});
zone.addEventListener('dragleave', () => zone.classList.remove('over'));
zone.addEventListener('drop', (event) => {
  event.preventDefault();
  zone.classList.remove('over');
  const files = Array.from(event.dataTransfer.files, (file) => file.name);
  const text = event.dataTransfer.getData('text/plain');
  const what = files.length ? `files: ${files.join(', ')}` : `text: ${JSON.stringify(text)}`;
  show('drop-result', `dropped ${what}`, 'ok');
  log(`drop on the page: ${what}`);
});

// Camera.
$('camera').addEventListener('click', async () => {
  show('camera-result', 'asking for the camera…');
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ video: true });
    const video = $('video');
    video.srcObject = stream;
    video.hidden = false;
    const [track] = stream.getVideoTracks();
    show('camera-result', `granted: ${track ? track.label || 'a camera' : 'a stream'}`, 'ok');
  } catch (error) {
    // WebKit reports a machine without a camera as one of these.
    const missing = ['NotFoundError', 'OverconstrainedError'].includes(error && error.name);
    show('camera-result', `failed: ${describe(error)}${missing ? ' (no camera on this machine?)' : ''}`,
      'refused');
  }
});

// Script dialogs.
$('alert').addEventListener('click', () => {
  const started = performance.now();
  alert('Hello from the demo page');
  show('dialog-result', `alert returned after ${Math.round(performance.now() - started)} ms`, 'ok');
});
$('confirm').addEventListener('click', () => {
  show('dialog-result', `confirm returned ${confirm('Continue?')}`, 'ok');
});
$('prompt').addEventListener('click', () => {
  show('dialog-result', `prompt returned ${JSON.stringify(prompt('Your name?', 'Larkspan'))}`, 'ok');
});

// What the page can observe of its window by itself.
let resizeTimer = 0;
window.addEventListener('resize', () => {
  // One line per resize gesture, written once the size settles.
  clearTimeout(resizeTimer);
  resizeTimer = setTimeout(() => log(`resize: ${window.innerWidth} × ${window.innerHeight}`), 150);
});
window.addEventListener('focus', () => log('focus'));
window.addEventListener('blur', () => log('blur'));
document.addEventListener('visibilitychange', () => log(`visibility: ${document.visibilityState}`));
matchMedia('(prefers-color-scheme: dark)').addEventListener('change', (event) =>
  log(`colour scheme: ${event.matches ? 'dark' : 'light'}`),
);

log(`loaded at ${window.innerWidth} × ${window.innerHeight}`);
