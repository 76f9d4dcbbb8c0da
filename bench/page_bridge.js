'use strict';
// The page side of the bridge on its own: invoke, the callback registry, the
// request sender and the answer handling, without the shell. fetch is a stub
// that answers at once with a ready response, so the figures are the cost of
// the page scripts per call and nothing else.
//
//   node bench/page_bridge.js [--calls N] [--rounds R]
//       runs the suite in node;
//   node bench/page_bridge.js --html FILE [--calls N] [--rounds R]
//       writes it as one page instead, which bench/run-page-bridge loads in
//       the engine (a bare WebKitGTK web view) and which posts its figures to
//       the URL in its `report` query parameter.
//
// Measured, each as the median of R rounds of N calls, in microseconds per
// call:
//   bare fetch    the floor's own call: fetch, then response.json()
//   sequential    invoke('plugin:app|version'), awaited one by one
//   32 in flight  the same with 32 calls outstanding
//   register + remove callbacks   two callbacks made and dropped
// and, in node only, sending without an answer (the request built and handed
// to a fetch that never settles).

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const root = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
function option(name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
}
const calls = Number(option('--calls', 50000));
const rounds = Number(option('--rounds', 7));
const htmlFile = option('--html', null);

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
const values = {
  invoke_key: 'bench-invoke-key-0123',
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

// Runs before the page scripts: fetch answers at once with a ready answer,
// as the engine hands one to the page (headers to read, a body already
// there), and the message route exists. The real fetch stays reachable for
// the report.
function installStubs(window) {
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
  window.benchRealFetch = window.fetch;
  window.fetch = () => Promise.resolve(answer);
  if (!window.webkit) window.webkit = { messageHandlers: { ipc: { postMessage() {} } } };
}

// The suite: {name: {median, min, max}} in µs per call. Self-contained, so
// that the page can carry its source.
async function runSuite(window, calls, rounds) {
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
    'register + remove callbacks': async () => {
      for (let i = 0; i < calls; i += 1) {
        const a = internals.transformCallback(() => {}, true);
        const b = internals.transformCallback(() => {}, true);
        internals.unregisterCallback(a);
        internals.unregisterCallback(b);
      }
    },
  };
  for (let i = 0; i < 2; i += 1) await measures.sequential(); // warm-up
  const results = {};
  for (const [name, run] of Object.entries(measures)) {
    const samples = [];
    for (let r = 0; r < rounds; r += 1) {
      const started = performance.now();
      await run();
      samples.push(((performance.now() - started) * 1000) / calls);
    }
    samples.sort((a, b) => a - b);
    results[name] = {
      median: samples[Math.floor(samples.length / 2)],
      min: samples[0],
      max: samples[samples.length - 1],
    };
  }
  return results;
}

function writePage(file) {
  const report = `
    (async () => {
      const results = await (${runSuite})(window, ${calls}, ${rounds});
      await window.benchRealFetch(new URLSearchParams(location.search).get('report'), {
        method: 'POST',
        body: JSON.stringify({ results }),
        headers: { 'Content-Type': 'text/plain' },
      });
    })().catch((error) => window.benchRealFetch(
      new URLSearchParams(location.search).get('report'),
      { method: 'POST', body: JSON.stringify({ error: String(error) }) }));`;
  const parts = [`(${installStubs})(window);`, ...entries, report];
  const scripts = parts.map((source) => `<script>${source.replace(/<\/script/gi, '<\\/script')}</script>`);
  fs.writeFileSync(
    file,
    `<!doctype html>\n<meta charset="utf-8">\n<title>page side of the bridge</title>\n${scripts.join('\n')}\n`,
  );
}

function makePage(fetch) {
  const context = vm.createContext({});
  const window = vm.runInContext('globalThis', context);
  window.window = window;
  window.console = console;
  window.performance = performance;
  // node's own getRandomValues costs far more than the engine's; ids from
  // a plain generator keep the figures about the scripts.
  window.crypto = {
    getRandomValues: (array) => {
      for (let i = 0; i < array.length; i += 1) array[i] = (Math.random() * 0x100000000) >>> 0;
      return array;
    },
  };
  window.Headers = Headers;
  installStubs(window);
  if (fetch) window.fetch = fetch;
  for (const source of entries) vm.runInContext(source, context);
  return window;
}

function print(title, results) {
  console.log(title);
  for (const [name, r] of Object.entries(results)) {
    console.log(
      `${name.padEnd(30)}${r.median.toFixed(3).padStart(9)}  (${r.min.toFixed(3)}–${r.max.toFixed(3)})`,
    );
  }
}

async function main() {
  if (htmlFile) {
    writePage(htmlFile);
    return;
  }
  const results = await runSuite(makePage(), calls, rounds);

  // The request built and handed over, without an answer: fetch never settles.
  const pending = new Promise(() => {});
  const send = makePage(() => pending).__KAVRA_INTERNALS__.postMessage;
  const message = { cmd: 'plugin:app|version', callback: 1, error: 2, payload: {} };
  const samples = [];
  for (let r = 0; r < rounds; r += 1) {
    const started = performance.now();
    for (let i = 0; i < calls; i += 1) send(message);
    samples.push(((performance.now() - started) * 1000) / calls);
  }
  samples.sort((a, b) => a - b);
  results['send (no answer)'] = {
    median: samples[Math.floor(samples.length / 2)],
    min: samples[0],
    max: samples[samples.length - 1],
  };
  print(`page side of the bridge in node, ${calls} calls, median of ${rounds} rounds (min–max), µs per call`, results);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
