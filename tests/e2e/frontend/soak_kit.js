// Helpers of the soak tests, for local pages and (served by the test's
// loopback server as /soak_kit.js) remote ones: calls whose answers can be
// told apart, a watch on the bridge's callback registry that counts how often
// each call's callbacks run, and the check of a seeded byte stream.
window.soakKit = (() => {
  'use strict';

  // Calls of every outcome a page can meet. Those marked `echo` carry a name
  // of their own in the answer, so an answer given to the wrong call shows.
  // `local` is how a local page is answered, `remote` how a remote one is.
  const callKinds = [
    {
      kind: 'granted',
      cmd: () => 'plugin:app|name',
      local: () => ({ ok: true, value: 'Larkspan' }),
      remote: () => ({ ok: false, value: 'Command plugin:app|name not allowed by ACL' }),
    },
    {
      kind: 'refused',
      cmd: () => 'plugin:window|close',
      local: () => ({ ok: false, value: 'Command plugin:window|close not allowed by ACL' }),
      remote: () => ({ ok: false, value: 'Command plugin:window|close not allowed by ACL' }),
    },
    {
      kind: 'refused_echo',
      echo: true,
      cmd: (tag) => `plugin:nosuch|r${tag}`,
      local: (tag) => ({ ok: false, value: `Command plugin:nosuch|r${tag} not allowed by ACL` }),
      remote: (tag) => ({ ok: false, value: `Command plugin:nosuch|r${tag} not allowed by ACL` }),
    },
    {
      kind: 'missing',
      cmd: () => 'x',
      local: () => ({ ok: false, value: 'Command x not found' }),
      remote: () => ({ ok: false, value: 'Command x not found' }),
    },
    {
      kind: 'missing_echo',
      echo: true,
      cmd: (tag) => `n${tag}`,
      local: (tag) => ({ ok: false, value: `Command n${tag} not found` }),
      remote: (tag) => ({ ok: false, value: `Command n${tag} not found` }),
    },
  ];

  // The call number `i` of a page: which kind, what to send, what to expect.
  function plannedCall(i, tag, side) {
    const kind = callKinds[i % callKinds.length];
    return { kind: kind.kind, echo: !!kind.echo, cmd: kind.cmd(tag), expect: kind[side](tag) };
  }

  // Watches the bridge's callback registry: every callback registered while
  // `register(owner, fn)` runs is counted against `owner` each time it runs.
  // Also collects the console warnings of the page (an answer for a callback
  // id the page does not know is warned about).
  function watch() {
    const internals = window.__KAVRA_INTERNALS__;
    const registry = internals.callbacks;
    const set = registry.set.bind(registry);
    const runs = new Map();
    const warnings = [];
    let owner = null;
    const watcher = {
      runs,
      warnings,
      registry,
      // Registrations under an id that a live callback already had.
      overwrites: 0,
      // Called with { owner, runs } when a call's callbacks run a second
      // time, with { warning } for an answer to an unknown callback id and
      // with { overwritten } when a registration replaces a live callback.
      onAnomaly: () => {},
      register(who, fn) {
        owner = who;
        try {
          return fn();
        } finally {
          owner = null;
        }
      },
      unknownCallbackWarnings() {
        return warnings.filter(isUnknownCallback).length;
      },
    };
    registry.set = (id, callback) => {
      if (registry.has(id)) {
        watcher.overwrites += 1;
        watcher.onAnomaly({ overwritten: id });
      }
      if (owner === null) return set(id, callback);
      const counted = owner;
      runs.set(counted, runs.get(counted) || 0);
      return set(id, (data) => {
        const count = runs.get(counted) + 1;
        runs.set(counted, count);
        if (count > 1) watcher.onAnomaly({ owner: counted, runs: count });
        return callback(data);
      });
    };
    const warn = console.warn;
    console.warn = (...args) => {
      const warning = args.map(String).join(' ');
      warnings.push(warning);
      if (isUnknownCallback(warning)) watcher.onAnomaly({ warning });
      warn.apply(console, args);
    };
    return watcher;
  }

  function isUnknownCallback(warning) {
    return warning.includes("Couldn't find callback id");
  }

  // Sends one planned call; `onSettle(call, outcome)` runs once it settles,
  // with outcome { ok, value, right } (right: the answer is the expected one).
  function send(watcher, owner, call, onSettle) {
    const promise = watcher.register(owner, () => window.__KAVRA_INTERNALS__.invoke(call.cmd));
    let settlements = 0;
    const settle = (ok, value) => {
      settlements += 1;
      const right = ok === call.expect.ok && value === call.expect.value;
      onSettle(call, { ok, value, right, settlements });
    };
    promise.then((value) => settle(true, value), (value) => settle(false, value));
  }

  // -- the seeded stream

  // xorshift32 as the e2e extension's `random` messages use it.
  function startState(seed, index) {
    return ((seed + Math.imul(index, 0x9e3779b9)) >>> 0) || 1;
  }

  // FNV-1a over the received bytes and over the bytes expected for the
  // message; the first differing offset, or -1.
  function checkRandom(bytes, size, seed, index) {
    let state = startState(seed, index);
    let got = 0x811c9dc5;
    let want = 0x811c9dc5;
    let firstDifference = -1;
    const length = Math.min(bytes.length, size);
    for (let i = 0; i < size; i += 4) {
      state ^= state << 13;
      state ^= state >>> 17;
      state ^= state << 5;
      state >>>= 0;
      for (let j = 0; j < 4 && i + j < size; j++) {
        const expected = (state >>> (8 * j)) & 0xff;
        want = Math.imul(want ^ expected, 0x01000193);
        if (i + j < length) {
          const actual = bytes[i + j];
          got = Math.imul(got ^ actual, 0x01000193);
          if (actual !== expected && firstDifference < 0) firstDifference = i + j;
        }
      }
    }
    for (let k = length; k < bytes.length; k++) got = Math.imul(got ^ bytes[k], 0x01000193);
    return { got: got >>> 0, want: want >>> 0, firstDifference };
  }

  // Checks message `index` of the plan; JSON messages are one letter repeated.
  function checkMessage(plan, seed, index, message) {
    const { kind, size } = plan[index];
    if (kind === 'random') {
      // On the message route a fetched bytes answer arrives as a list of numbers.
      const bytes = message instanceof ArrayBuffer ? new Uint8Array(message)
        : Array.isArray(message) ? message : null;
      if (!bytes) return { ok: false, index, why: Object.prototype.toString.call(message) };
      const sums = checkRandom(bytes, size, seed, index);
      const ok = bytes.length === size && sums.got === sums.want && sums.firstDifference < 0;
      return { ok, index, length: bytes.length, ...sums };
    }
    const expected = String.fromCharCode(97 + (index % 26)).repeat(size - 2);
    const ok = message === expected;
    return { ok, index, length: typeof message === 'string' ? message.length + 2 : -1 };
  }

  return { callKinds, plannedCall, watch, send, checkMessage };
})();
