// Sends the same byte payloads to the e2e extension's `bytes` command, which
// answers the bytes it received as a list of numbers.
window.bytesKit = (() => {
  'use strict';

  const PAYLOADS = {
    array: [0, 1, 2, 127, 128, 254, 255],
    empty_array: [],
    typed: new Uint8Array([0, 1, 2, 127, 128, 254, 255]),
  };

  async function run(route) {
    const warnings = [];
    const warn = console.warn;
    console.warn = (...args) => { warnings.push(args.map(String).join(' ')); warn(...args); };
    const results = {};
    for (const [name, payload] of Object.entries(PAYLOADS)) {
      results[name] = await kit.settle(kit.invoke('plugin:e2e|bytes', payload));
    }
    console.warn = warn;
    const fellBack = warnings.some((w) => w.includes('IPC custom protocol failed'));
    await kit.report({ check: `bytes_${route}`, results, fellBack });
  }

  return { run };
})();
