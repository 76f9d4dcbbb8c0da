'use strict';
// The page side of the bridge on its own: invoke, the callback registry, the
// request sender and the answer handling, in node, without the engine or the
// shell. fetch is a stub that answers at once with a ready response, so the
// figures are the cost of the page scripts per call and nothing else.
//
//   node bench/page_bridge.js [--calls N] [--rounds R]
//
// Measured, each as the median of R rounds of N calls, in microseconds per
// call:
//   bare fetch    the floor's own call: fetch, then response.json()
//   sequential    invoke('plugin:app|version'), awaited one by one
//   32 in flight  the same with 32 calls outstanding
// and, for the sequential calls, the share of each stage (register the
// callbacks, build the request, read the answer and run the callback).

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { performance } = require('node:perf_hooks');

const root = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
function option(name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
}
const calls = option('--calls', 50000);
const rounds = option('--rounds', 7);

// The page scripts, filled in as the shell fills them in.
function script(name) {
  return fs.readFileSync(path.join(root, 'bridge/js', name), 'utf8');
}
function jsonValue(value) {
  const text = JSON.stringify(value).replace(/\\/g, '\\\\').replace(/'/g, "\\'");
  return `JSON.parse('${text}')`;
}
function render(text, values) {
  return text.replace(/__(TEMPLATE|RAW)_([A-Za-z0-9_]+?)__/g, (whole, kind, name) => {
    if (!(name in values)) return whole;
    return kind === 'RAW' ? values[name] : jsonValue(values[name]);
  });
}
const invokeKey = 'bench-invoke-key-0123';
const values = {
  invoke_key: invokeKey,
  os_name: 'linux',
  protocol_scheme: 'http',
  pattern: { pattern: 'brownfield' },
  window_label: '"main"',
  webview_label: '"main"',
};
const bundle = render(script('core_bundle.js'), {
  freeze_prototype: '',
  pattern_script: render(script('pattern.js'), values),
  pattern_router: render(script('pattern_router.js'), values),
  core_script: render(script('core.js'), values),
  event_dispatch_script: script('event_dispatch.js'),
});
const entries = [
  script('ipc_route.js'),
  script('bootstrap.js'),
  render(script('request_sender.js'), values),
  render(script('metadata.js'), values),
  bundle,
];

// A ready answer, as the engine hands one to the page: headers to read, a
// body already there.
const answerHeaders = new Map([
  ['content-type', 'application/json'],
  ['kavra-response', 'ok'],
]);
const answer = {
  ok: true,
  status: 200,
  headers: { get: (name) => answerHeaders.get(name.toLowerCase()) ?? null },
  json: () => Promise.resolve('0.1.0'),
  text: () => Promise.resolve('"0.1.0"'),
  arrayBuffer: () => Promise.resolve(new ArrayBuffer(0)),
};

function makePage(fetch = () => Promise.resolve(answer)) {
  const context = vm.createContext({});
  const window = vm.runInContext('globalThis', context);
  window.window = window;
  window.console = console;
  // node's own getRandomValues costs far more than the engine's; ids from
  // a plain generator keep the figures about the scripts.
  window.crypto = {
    getRandomValues: (array) => {
      for (let i = 0; i < array.length; i += 1) array[i] = (Math.random() * 0x100000000) >>> 0;
      return array;
    },
  };
  window.Headers = Headers;
  window.fetch = fetch;
  window.webkit = { messageHandlers: { ipc: { postMessage() {} } } };
  for (const source of entries) vm.runInContext(source, context);
  return window;
}

async function timed(run) {
  const started = performance.now();
  await run();
  return ((performance.now() - started) * 1000) / calls;
}

function median(list) {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const window = makePage();
  const internals = window.__KAVRA_INTERNALS__;
  const invoke = internals.invoke;

  const measures = {
    'bare fetch': async () => {
      for (let i = 0; i < calls; i += 1) {
        const response = await window.fetch('echo://localhost/small', {
          method: 'POST',
          body: '{"version":"0.1.0"}',
          headers: { 'Content-Type': 'application/json' },
        });
        await response.json();
      }
    },
    sequential: async () => {
      for (let i = 0; i < calls; i += 1) await invoke('plugin:app|version');
    },
    '32 in flight': async () => {
      let left = calls;
      async function worker() {
        while (left > 0) {
          left -= 1;
          await invoke('plugin:app|version');
        }
      }
      await Promise.all(Array.from({ length: 32 }, worker));
    },
  };

  // Stage by stage: the callbacks alone, then the request without an
  // answer (fetch never settles), then the whole call.
  const stages = {
    'register + remove callbacks': async () => {
      for (let i = 0; i < calls; i += 1) {
        const a = internals.transformCallback(() => {}, true);
        const b = internals.transformCallback(() => {}, true);
        internals.unregisterCallback(a);
        internals.unregisterCallback(b);
      }
    },
    'send (no answer)': async () => {
      const pending = new Promise(() => {});
      const page = makePage(() => pending);
      const send = page.__KAVRA_INTERNALS__.postMessage;
      const message = { cmd: 'plugin:app|version', callback: 1, error: 2, payload: {} };
      for (let i = 0; i < calls; i += 1) send(message);
    },
  };

  for (let i = 0; i < 2; i += 1) await measures.sequential();  // warm-up
  const results = {};
  for (const [name, run] of Object.entries({ ...measures, ...stages })) {
    const samples = [];
    for (let r = 0; r < rounds; r += 1) samples.push(await timed(run));
    results[name] = { median: median(samples), min: Math.min(...samples), max: Math.max(...samples) };
  }
  console.log(`page side of the bridge, ${calls} calls, median of ${rounds} rounds (min–max), µs per call`);
  for (const [name, r] of Object.entries(results)) {
    console.log(
      `${name.padEnd(30)}${r.median.toFixed(3).padStart(9)}  (${r.min.toFixed(3)}–${r.max.toFixed(3)})`,
    );
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
