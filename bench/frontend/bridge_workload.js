// The bridge benchmark's workload, run unchanged by two pages:
//   side=ours   kavra://localhost/bench.html in larkspan-bench, calling the
//               shell's commands through the bridge;
//   side=floor  the same file served to bench/floor_bridge, fetching its bare
//               echo:// scheme;
//   side=floor_headers  likewise, but each small call carries the bridge's
//               wire format: the four request headers a call sends and the two
//               answer headers the page reads. The difference to side=floor is
//               the cost of the format alone, which no shell can avoid.
// Query parameters: side, report (where to post the results), seconds (length
// of each timed measurement), only (a comma-separated list of measurements to
// run; all by default). Results are posted as one JSON object. Around each
// measurement the page posts a mark to /__mark on the report server and waits
// for its answer, so that the runner can read the processes' CPU time there.
(() => {
  'use strict';

  const params = new URLSearchParams(location.search);
  const side = params.get('side');
  const reportUrl = params.get('report');
  const seconds = Number(params.get('seconds') || '2');
  const only = params.get('only') ? params.get('only').split(',') : null;
  const MIB = 1024 * 1024;

  function report(data) {
    return fetch(reportUrl, {
      method: 'POST',
      body: JSON.stringify({ side, ...data }),
      headers: { 'Content-Type': 'text/plain' },
    });
  }

  const markUrl = reportUrl ? `${new URL(reportUrl).origin}/__mark` : null;
  function mark(name, phase) {
    return fetch(markUrl, {
      method: 'POST',
      body: JSON.stringify({ side, name, phase }),
      headers: { 'Content-Type': 'text/plain' },
    });
  }

  function progress(line) {
    document.getElementById('progress').textContent += `${line}\n`;
  }

  // A key of the length the shell's has, and callback ids as a page draws them.
  const fakeInvokeKey = 'k'.repeat(20);
  let nextCallback = 1000000;

  async function floorEcho(bytes) {
    const response = await fetch('echo://localhost/echo', {
      method: 'POST',
      body: bytes,
      headers: { 'Content-Type': 'application/octet-stream' },
    });
    return response.arrayBuffer();
  }

  // The two ways to make one call: a small call with a JSON answer, and an
  // echo of raw bytes.
  const calls = {
    ours: {
      small: async () => {
        const version = await window.__KAVRA_INTERNALS__.invoke('plugin:app|version');
        if (version !== '0.1.0') throw new Error(`unexpected answer ${JSON.stringify(version)}`);
      },
      echo: (bytes) => window.__KAVRA_INTERNALS__.invoke('plugin:bench|echo', bytes),
    },
    floor: {
      small: async () => {
        const response = await fetch('echo://localhost/small', {
          method: 'POST',
          body: '{"version":"0.1.0"}',
          headers: { 'Content-Type': 'application/json' },
        });
        const answer = await response.json();
        if (answer.version !== '0.1.0') throw new Error('unexpected answer');
      },
      echo: floorEcho,
    },
    floor_headers: {
      small: async () => {
        nextCallback += 2;
        const response = await fetch('echo://localhost/small', {
          method: 'POST',
          body: '{"version":"0.1.0"}',
          headers: {
            __proto__: null,
            'Content-Type': 'application/json',
            'Kavra-Callback': String(nextCallback),
            'Kavra-Error': String(nextCallback + 1),
            'Kavra-Invoke-Key': fakeInvokeKey,
          },
        });
        // The bridge's page reads whether the call succeeded and the answer's type.
        response.headers.get('Kavra-Response');
        (response.headers.get('content-type') || '').split(',')[0];
        const answer = await response.json();
        if (answer.version !== '0.1.0') throw new Error('unexpected answer');
      },
      echo: floorEcho,
    },
  }[side];

  // Calls `call` over and over with `inFlight` calls outstanding until
  // `seconds` have passed; the rate of completed calls per second, and the
  // work done: the number of calls.
  async function rate(call, inFlight) {
    const deadline = performance.now() + seconds * 1000;
    let done = 0;
    const started = performance.now();
    async function worker() {
      while (performance.now() < deadline) {
        await call();
        done += 1;
      }
    }
    await Promise.all(Array.from({ length: inFlight }, worker));
    return { value: done / ((performance.now() - started) / 1000), work: done };
  }

  // Echoes `size` bytes one call after another for `seconds` (at least
  // `minimum` times); MiB of payload per second, each byte counted once, and
  // the work done: the MiB echoed.
  async function throughput(size, minimum) {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) bytes[i] = (i >> 12) & 0xff;
    bytes[size - 1] = 0x5a;
    const deadline = performance.now() + seconds * 1000;
    let done = 0;
    const started = performance.now();
    while (done < minimum || performance.now() < deadline) {
      const answer = new Uint8Array(await calls.echo(bytes));
      if (answer.byteLength !== size || answer[size - 1] !== 0x5a || answer[4096] !== bytes[4096]) {
        throw new Error(`echo of ${size} bytes came back as ${answer.byteLength} bytes`);
      }
      done += 1;
    }
    const mib = (size * done) / MIB;
    return { value: mib / ((performance.now() - started) / 1000), work: mib };
  }

  // Echoes bodies of sizes around the chunk sizes of the engine (8 KiB
  // answer reads) and of the shell (64 KiB body reads) and compares every
  // byte, so that a fast but wrong echo cannot pass.
  async function checkEchoes() {
    const KIB = 1024;
    const sizes = [0, 1, 8 * KIB - 1, 8 * KIB, 8 * KIB + 1, 64 * KIB - 1, 64 * KIB, 64 * KIB + 1, MIB + 3];
    for (const size of sizes) {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 1) bytes[i] = (i * 7 + (i >> 8)) & 0xff;
      const answer = new Uint8Array(await calls.echo(bytes));
      const same = answer.byteLength === size && answer.every((byte, i) => byte === bytes[i]);
      if (!same) throw new Error(`the echo of ${size} bytes differs (${answer.byteLength} bytes back)`);
    }
  }

  async function run() {
    // Warm-up: first calls compile the page's paths and fill the preflight cache.
    for (let i = 0; i < 50; i += 1) await calls.small();
    await checkEchoes();

    const results = {};
    const steps = [
      ['small_sequential', () => rate(calls.small, 1)],
      ['small_32_in_flight', () => rate(calls.small, 32)],
      ['bytes_1mib', () => throughput(MIB, 8)],
      ['bytes_16mib', () => throughput(16 * MIB, 3)],
    ];
    for (const [name, measure] of steps.filter(([step]) => !only || only.includes(step))) {
      await mark(name, 'begin');
      results[name] = await measure();
      await mark(name, 'end');
      progress(`${name}: ${results[name].value.toFixed(1)}`);
    }
    await report({ results });
  }

  if (!calls) {
    progress(`unknown side ${JSON.stringify(side)}`);
    return;
  }
  run().catch((error) => report({ error: String(error && error.message ? error.message : error) }));
})();
