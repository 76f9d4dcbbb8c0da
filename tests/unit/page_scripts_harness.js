'use strict';
// Drives the rendered page scripts in a simulated page.
//
//   node page_scripts_harness.js <dir with 00.js, 01.js, ...> <invoke key>
//
// Every scenario gets a fresh page (a vm context standing in for the window)
// with the entries loaded in order, a recording fetch and message handler, and
// a minimal DOM. Exits with status 1 when a scenario fails.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [entryDir, invokeKey] = process.argv.slice(2);
const entries = fs
  .readdirSync(entryDir)
  .filter((name) => /^\d+\.js$/.test(name))
  .sort()
  .map((name) => {
    const file = path.join(entryDir, name);
    return { file, source: fs.readFileSync(file, 'utf8') };
  });

const fallbackWarning =
  'IPC custom protocol failed, Kavra will now use the postMessage interface instead';

// ---------------------------------------------------------------------------
// The simulated page

const pageDom = `
  globalThis.HTMLElement = class HTMLElement {
    constructor(tagName, attributes = {}) {
      this.tagName = tagName;
      this.attributes = attributes;
    }
    getAttribute(name) {
      return Object.prototype.hasOwnProperty.call(this.attributes, name)
        ? this.attributes[name]
        : null;
    }
  };
`;

const requestInitMembers = [
  'body',
  'cache',
  'credentials',
  'headers',
  'integrity',
  'keepalive',
  'method',
  'mode',
  'priority',
  'redirect',
  'referrer',
  'referrerPolicy',
  'signal',
  'window',
];

function makePage({ fetch } = {}) {
  const log = { requests: [], posted: [], warnings: [], errors: [], domListeners: {} };
  let nextRandom = 1000;

  const context = vm.createContext({});
  const window = vm.runInContext('globalThis', context);
  window.window = window;
  window.console = {
    warn: (...args) => log.warnings.push(args),
    error: (...args) => log.errors.push(args),
    log: () => {},
  };
  window.crypto = {
    getRandomValues(array) {
      for (let i = 0; i < array.length; i += 1) {
        array[i] = nextRandom;
        nextRandom += 1;
      }
      return array;
    },
  };
  window.setInterval = setInterval;
  window.clearInterval = clearInterval;
  window.Headers = Headers;
  window.Response = Response;
  window.fetch = (url, init) => {
    log.requests.push({ url, init });
    // Read the request's settings the way the engine does: every member of
    // the init dictionary, present or not, and every header.
    for (const member of requestInitMembers) {
      void init[member];
    }
    // A headers value with an iterator would be read as a list of pairs.
    void init.headers[Symbol.iterator];
    for (const name of Reflect.ownKeys(init.headers)) {
      void init.headers[name];
    }
    return fetch ? fetch(url, init) : new Promise(() => {});
  };
  window.webkit = { messageHandlers: { ipc: { postMessage: (text) => log.posted.push(text) } } };
  window.document = {
    addEventListener(type, listener) {
      (log.domListeners[type] ||= []).push(listener);
    },
  };
  vm.runInContext(pageDom, context);

  for (const entry of entries) {
    vm.runInContext(entry.source, context, { filename: entry.file });
  }

  return {
    window,
    log,
    internals: window.__KAVRA_INTERNALS__,
    evaluate: (code) => vm.runInContext(code, context),
    dispatch(type, event) {
      for (const listener of log.domListeners[type] || []) {
        listener(event);
      }
    },
  };
}

function answer(body, { kavraResponse = 'ok', type = 'application/json', status = 200 } = {}) {
  const headers = { 'Content-Type': type };
  if (kavraResponse !== null) {
    headers['Kavra-Response'] = kavraResponse;
  }
  return new Response(body, { status, headers });
}

function pause() {
  return new Promise((resolve) => setTimeout(resolve, 30));
}

// Lets pending promise jobs and timers run, then reports how `promise` stands.
async function settled(promise) {
  const pending = Symbol('pending');
  const result = await Promise.race([
    promise.then(
      (value) => ({ state: 'fulfilled', value }),
      (value) => ({ state: 'rejected', value }),
    ),
    new Promise((resolve) => setTimeout(() => resolve({ state: pending }), 30)),
  ]);
  return result.state === pending ? { state: 'pending' } : result;
}

function commandOf(request) {
  return decodeURIComponent(request.url.replace('ipc://localhost/', ''));
}

// ---------------------------------------------------------------------------
// Scenarios

const scenarios = {};

scenarios['globals are defined with the fixed attributes'] = () => {
  const page = makePage();
  const { window, internals } = page;
  const fixed = { writable: false, enumerable: false, configurable: false };
  const owners = [
    [
      window,
      [
        'ipc',
        'isKavra',
        '__KAVRA_INTERNALS__',
        '__internal_unstable_listeners_function_id__',
        '__KAVRA_EVENT_PLUGIN_INTERNALS__',
      ],
    ],
    [
      internals,
      [
        'postMessage',
        'metadata',
        '__KAVRA_PATTERN__',
        'ipc',
        'convertFileSrc',
        'transformCallback',
        'unregisterCallback',
        'runCallback',
        'callbacks',
        'invoke',
      ],
    ],
    [internals.plugins, ['path']],
  ];
  for (const [owner, names] of owners) {
    for (const name of names) {
      const descriptor = Object.getOwnPropertyDescriptor(owner, name);
      assert.ok(descriptor, `${name} is defined`);
      const { writable, enumerable, configurable } = descriptor;
      assert.deepEqual({ writable, enumerable, configurable }, fixed, name);
    }
  }

  assert.equal(window.isKavra, true);
  assert.ok(Object.isFrozen(window.ipc));
  assert.equal(typeof window.ipc.postMessage, 'function');
  assert.ok(Object.isFrozen(internals.ipc));
  assert.deepEqual({ ...internals.__KAVRA_PATTERN__ }, { pattern: 'brownfield' });
  assert.ok(Object.isFrozen(internals.__KAVRA_PATTERN__));
  assert.equal(internals.metadata.currentWindow.label, 'main');
  assert.equal(internals.metadata.currentWebview.label, 'main');
  assert.deepEqual({ ...internals.plugins.path }, { sep: '/', delimiter: ':' });
  assert.ok(page.evaluate('window.__KAVRA_INTERNALS__.callbacks instanceof Map'));
  assert.equal(Object.getOwnPropertyDescriptor(window, 'print').writable, true);
  assert.equal(window.linkClickInstalled, true, 'extension scripts ran');

  assert.equal(
    internals.convertFileSrc('plugin:window|title', 'ipc'),
    'ipc://localhost/plugin%3Awindow%7Ctitle',
  );
  assert.equal(internals.convertFileSrc('a b/c'), 'asset://localhost/a%20b%2Fc');
};

scenarios['the bridge scheme request carries the headers, body and key'] = async () => {
  const page = makePage({ fetch: () => Promise.resolve(answer('{"answer":42}')) });
  const call = page.evaluate(`
    window.__KAVRA_INTERNALS__.invoke(
      'plugin:opener|open_url',
      {
        url: 'https://example.com/',
        map: new Map([['a', 1]]),
        bytes: new Uint8Array([1, 2]),
        buffer: new Uint8Array([3]).buffer,
        custom: { __KAVRA_TO_IPC_KEY__: () => 'converted' },
        nested: [new Map([['b', new Uint8Array([4])]])],
      },
      { headers: { 'X-Extra': 'yes', 'kavra-callback': 'forged', 'KAVRA-INVOKE-KEY': 'forged' } },
    )`);
  assert.equal(page.log.requests.length, 1);
  const [{ url, init }] = page.log.requests;
  assert.equal(url, 'ipc://localhost/plugin%3Aopener%7Copen_url');
  assert.equal(init.method, 'POST');
  assert.deepEqual(Object.keys(init.headers), [
    'X-Extra',
    'Content-Type',
    'Kavra-Callback',
    'Kavra-Error',
    'Kavra-Invoke-Key',
  ]);
  assert.equal(init.headers['Content-Type'], 'application/json');
  assert.equal(init.headers['Kavra-Invoke-Key'], invokeKey);
  assert.match(init.headers['Kavra-Callback'], /^\d+$/);
  assert.match(init.headers['Kavra-Error'], /^\d+$/);
  assert.notEqual(init.headers['Kavra-Callback'], init.headers['Kavra-Error']);
  assert.deepEqual(JSON.parse(init.body), {
    url: 'https://example.com/',
    map: { a: 1 },
    bytes: [1, 2],
    buffer: [3],
    custom: 'converted',
    nested: [{ b: [4] }],
  });
  // The same request is valid for the platform's fetch.
  assert.doesNotThrow(() => new Request(url.replace('ipc:', 'http:'), init));

  assert.deepEqual(await settled(call), { state: 'fulfilled', value: { answer: 42 } });
  assert.equal(page.internals.callbacks.size, 0, 'both callbacks are gone');
};

scenarios['answers are read by the type the shell announced'] = async () => {
  const cases = [
    { body: '{"a":1}', options: {}, expected: { state: 'fulfilled', value: { a: 1 } } },
    {
      body: '"Command x not allowed by ACL"',
      options: { kavraResponse: 'error' },
      expected: { state: 'rejected', value: 'Command x not allowed by ACL' },
    },
    {
      body: 'only POST and OPTIONS are allowed',
      options: { kavraResponse: null, type: 'text/plain', status: 405 },
      expected: { state: 'rejected', value: 'only POST and OPTIONS are allowed' },
    },
    {
      body: 'missing Origin header',
      options: { kavraResponse: null, type: 'text/plain', status: 500 },
      expected: { state: 'rejected', value: 'missing Origin header' },
    },
    { body: '[1]', options: { type: 'application/json,x' }, expected: { state: 'fulfilled', value: [1] } },
    { body: 'plain', options: { type: 'text/plain' }, expected: { state: 'fulfilled', value: 'plain' } },
  ];
  for (const { body, options, expected } of cases) {
    const page = makePage({ fetch: () => Promise.resolve(answer(body, options)) });
    const result = await settled(page.internals.invoke('x'));
    assert.deepEqual(result, expected, body);
    assert.equal(page.internals.callbacks.size, 0, body);
  }

  const page = makePage({
    fetch: () =>
      Promise.resolve(answer(new Uint8Array([1, 2, 3]), { type: 'application/octet-stream' })),
  });
  const result = await settled(page.internals.invoke('x'));
  assert.equal(result.state, 'fulfilled');
  assert.equal(Object.prototype.toString.call(result.value), '[object ArrayBuffer]');
  assert.deepEqual([...new Uint8Array(result.value)], [1, 2, 3]);
};

scenarios['binary payloads are sent as they are'] = () => {
  for (const expression of [
    'new Uint8Array([1, 2])',
    'new Uint8Array([1, 2]).buffer',
    'new DataView(new ArrayBuffer(2))',
  ]) {
    const page = makePage();
    page.evaluate(`
      globalThis.sentPayload = ${expression};
      window.__KAVRA_INTERNALS__.invoke('x', globalThis.sentPayload);`);
    const [{ init }] = page.log.requests;
    assert.equal(init.headers['Content-Type'], 'application/octet-stream', expression);
    assert.equal(init.body, page.window.sentPayload, expression);
  }

  const page = makePage();
  page.internals.invoke('x');
  assert.equal(page.log.requests[0].init.body, '{}', 'no payload sends {}');
};

// What the engine sends for a request body, as bytes ("1,2,3" for an Array).
function bodyBytes(body) {
  if (typeof body === 'string') return Array.from(Buffer.from(body));
  if (ArrayBuffer.isView(body)) {
    return Array.from(new Uint8Array(body.buffer, body.byteOffset, body.byteLength));
  }
  if (body instanceof ArrayBuffer) return Array.from(new Uint8Array(body));
  return Array.from(Buffer.from(String(body)));
}

scenarios['an Array of byte values is sent as those bytes'] = () => {
  const octets = 'application/octet-stream';
  const json = 'application/json';
  const cases = [
    ['[1, 2, 3]', octets, [1, 2, 3]],
    ['[0, 255, 128]', octets, [0, 255, 128]],
    ['[]', octets, []],
    ['Array.from({ length: 3 }, (_, i) => i * 100)', octets, [0, 100, 200]],
    // Anything else in the list: JSON, as the message route sends it.
    ['[256]', json, [...Buffer.from('[256]')]],
    ['[-1, 2]', json, [...Buffer.from('[-1,2]')]],
    ['[1.5]', json, [...Buffer.from('[1.5]')]],
    ["['1', 2]", json, [...Buffer.from('["1",2]')]],
    ['[1, [2]]', json, [...Buffer.from('[1,[2]]')]],
    ['[1, , 3]', json, [...Buffer.from('[1,null,3]')]],
    ['[NaN]', json, [...Buffer.from('[null]')]],
  ];
  for (const [expression, type, bytes] of cases) {
    const page = makePage();
    page.evaluate(`window.__KAVRA_INTERNALS__.invoke('x', ${expression});`);
    const [{ init }] = page.log.requests;
    assert.equal(init.headers['Content-Type'], type, expression);
    assert.deepEqual(bodyBytes(init.body), bytes, expression);
  }

  // A page that replaces Uint8Array later does not change what is sent.
  const page = makePage();
  page.evaluate(`
    window.Uint8Array = function () { throw new Error('patched'); };
    window.__KAVRA_INTERNALS__.invoke('x', [7, 8]);`);
  assert.deepEqual(bodyBytes(page.log.requests[0].init.body), [7, 8]);
};

scenarios['a failed scheme request moves the page to the message route'] = async () => {
  const page = makePage({ fetch: () => Promise.reject(new TypeError('blocked')) });
  const first = page.internals.invoke('cmd', { a: 1 }, { headers: [['X-Extra', '1']] });
  assert.deepEqual(await settled(first), { state: 'pending' });

  assert.equal(page.log.warnings.length, 1);
  assert.equal(page.log.warnings[0][0], fallbackWarning);
  assert.equal(page.log.warnings[0][1].message, 'blocked');
  assert.equal(page.log.posted.length, 1);
  const headers = page.log.requests[0].init.headers;
  const message = JSON.parse(page.log.posted[0]);
  assert.deepEqual(Object.keys(message), [
    'cmd',
    'callback',
    'error',
    'payload',
    'options',
    '__KAVRA_INVOKE_KEY__',
  ]);
  assert.deepEqual(message, {
    cmd: 'cmd',
    callback: Number(headers['Kavra-Callback']),
    error: Number(headers['Kavra-Error']),
    payload: { a: 1 },
    options: { headers: { 'X-Extra': '1' }, customProtocolIpcBlocked: true },
    __KAVRA_INVOKE_KEY__: invokeKey,
  });

  page.internals.runCallback(message.callback, 'done');
  assert.deepEqual(await settled(first), { state: 'fulfilled', value: 'done' });

  // From now on every call takes the message route directly.
  const second = page.evaluate(`window.__KAVRA_INTERNALS__.invoke('other', new Uint8Array([5]))`);
  assert.equal(page.log.requests.length, 1);
  assert.equal(page.log.posted.length, 2);
  assert.equal(page.log.warnings.length, 1);
  const secondMessage = JSON.parse(page.log.posted[1]);
  assert.deepEqual(secondMessage.payload, [5]);
  assert.deepEqual(secondMessage.options, { headers: {}, customProtocolIpcBlocked: true });
  page.internals.runCallback(secondMessage.error, 'nope');
  assert.deepEqual(await settled(second), { state: 'rejected', value: 'nope' });
  assert.equal(page.internals.callbacks.size, 0);
};

scenarios['an unreadable answer body also falls back'] = async () => {
  const page = makePage({ fetch: () => Promise.resolve(answer('{broken')) });
  const call = page.internals.invoke('cmd');
  assert.deepEqual(await settled(call), { state: 'pending' });
  assert.equal(page.log.warnings[0][0], fallbackWarning);
  assert.equal(JSON.parse(page.log.posted[0]).cmd, 'cmd');
};

scenarios['a call that cannot be sent rejects at once'] = async () => {
  const page = makePage();
  const call = page.evaluate(`window.__KAVRA_INTERNALS__.invoke('x', { big: 1n })`);
  const result = await settled(call);
  assert.equal(result.state, 'rejected');
  assert.equal(result.value.name, 'TypeError');
  assert.equal(page.internals.callbacks.size, 0);
  assert.equal(page.log.requests.length, 0);
};

scenarios['callbacks run once and unknown ids warn'] = async () => {
  const page = makePage();
  const call = page.internals.invoke('x');
  const headers = page.log.requests[0].init.headers;
  page.internals.runCallback(Number(headers['Kavra-Callback']), 1);
  page.internals.runCallback(Number(headers['Kavra-Error']), 2);
  assert.deepEqual(await settled(call), { state: 'fulfilled', value: 1 });
  assert.equal(page.log.warnings.length, 1);
  assert.match(page.log.warnings[0][0], new RegExp(`${headers['Kavra-Error']}.*reloaded`));

  const seen = [];
  const id = page.internals.transformCallback((data) => seen.push(data));
  page.internals.runCallback(id, 'a');
  page.internals.runCallback(id, 'b');
  assert.deepEqual(seen, ['a', 'b'], 'callbacks without once stay');
  page.internals.unregisterCallback(id);
  assert.equal(page.internals.callbacks.has(id), false);
};

scenarios['a new callback never takes the id of a live one'] = async () => {
  const page = makePage();
  const draws = [5, 5, 5, 6, 5];
  page.window.crypto.getRandomValues = (array) => {
    for (let i = 0; i < array.length; i++) {
      array[i] = draws.length > 0 ? draws.shift() : 0;
    }
    return array;
  };
  const seen = [];
  const first = page.internals.transformCallback((data) => seen.push(`first ${data}`));
  const second = page.internals.transformCallback((data) => seen.push(`second ${data}`));
  assert.deepEqual([first, second], [5, 6]);
  page.internals.runCallback(first, 1);
  page.internals.runCallback(second, 2);
  assert.deepEqual(seen, ['first 1', 'second 2']);
  // Once its owner is gone, an id may be drawn again.
  page.internals.unregisterCallback(first);
  assert.equal(page.internals.transformCallback(() => {}), 5);
};

// A page that patches built-ins after the scripts ran must not see the key,
// on either route.
scenarios['patched built-ins never see the invoke key'] = async () => {
  let failScheme = false;
  const page = makePage({
    fetch: () => (failScheme ? Promise.reject(new TypeError('blocked')) : new Promise(() => {})),
  });
  page.evaluate(`
    globalThis.caught = [];
    const catchArgs = (owner, name) => {
      const original = owner[name];
      owner[name] = function (...args) {
        caught.push(this, args);
        return original.apply(this, args);
      };
    };
    catchArgs(window, 'fetch');
    catchArgs(JSON, 'stringify');
    catchArgs(Object, 'keys');
    catchArgs(Object, 'entries');
    catchArgs(Object, 'assign');
    catchArgs(Object, 'fromEntries');
    catchArgs(Array, 'from');
    catchArgs(Array.prototype, 'includes');
    catchArgs(Array.prototype, 'map');
    catchArgs(String.prototype, 'toLowerCase');
    catchArgs(Promise.prototype, 'then');
    for (const name of ['toJSON', 'signal', 'mode', 'credentials', 'cache', 'redirect', 'integrity']) {
      Object.defineProperty(Object.prototype, name, {
        get() { caught.push(this); return undefined; },
        configurable: true,
      });
    }
    Object.defineProperty(Object.prototype, Symbol.iterator, {
      get() { caught.push(this); return undefined; },
      configurable: true,
    });
    const arrayIterator = Array.prototype[Symbol.iterator];
    Array.prototype[Symbol.iterator] = function () {
      caught.push(this);
      return arrayIterator.call(this);
    };
    Object.defineProperty(Map, Symbol.hasInstance, { value: (value) => { caught.push(value); return false; } });
    window.webkit = { messageHandlers: { ipc: { postMessage: (text) => caught.push(text) } } };

    window.__KAVRA_INTERNALS__.invoke('x', { map: new Map() }, { headers: [['X-A', '1']] });
  `);
  failScheme = true;
  page.evaluate(`window.__KAVRA_INTERNALS__.invoke('y', { a: 1 }, { headers: { 'X-B': '2' } });`);
  await pause();
  page.evaluate(`window.__KAVRA_INTERNALS__.invoke('z', {})`);

  assert.equal(page.log.requests.length, 2, 'requests went out');
  assert.equal(page.log.posted.length, 2, 'messages went out');
  assert.ok(page.log.posted.every((text) => text.includes(invokeKey)));

  const visited = new Set();
  const holdsKey = (value) => {
    if (typeof value === 'string') return value.includes(invokeKey);
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return false;
    if (visited.has(value)) return false;
    visited.add(value);
    for (const key of Reflect.ownKeys(value)) {
      const descriptor = Reflect.getOwnPropertyDescriptor(value, key);
      if (descriptor && 'value' in descriptor && holdsKey(descriptor.value)) return true;
    }
    return false;
  };
  const caught = page.window.caught;
  assert.ok(caught.length > 0, 'the patches ran');
  assert.equal(
    caught.findIndex((value) => holdsKey(value)),
    -1,
    'no patched function or getter received the key',
  );
  visited.clear();
  assert.equal(holdsKey(page.internals), false, 'the internals do not hold the key');
};

scenarios['events reach the listeners the page registered'] = () => {
  const page = makePage();
  page.evaluate(`
    globalThis.received = [];
    const handlerId = window.__KAVRA_INTERNALS__.transformCallback((data) => received.push(data));
    window.__internal_unstable_listeners_object_id__ = {
      'kavra://resize': { 3: { event: 'kavra://resize', id: 3, handlerId } },
    };
    globalThis.handlerId = handlerId;
  `);
  const dispatch = page.window.__internal_unstable_listeners_function_id__;
  // The shell's own delivery text.
  page.evaluate(
    "(function () { const fn = window['__internal_unstable_listeners_function_id__']; " +
      "fn && fn({event: 'kavra://resize', payload: {\"width\":800,\"height\":600}}, [3, 4]) })()",
  );
  assert.deepEqual(JSON.parse(JSON.stringify(page.window.received)), [
    { event: 'kavra://resize', payload: { width: 800, height: 600 }, id: 3 },
  ]);
  dispatch({ event: 'kavra://move', payload: null }, [3]);
  assert.equal(page.window.received.length, 1, 'other events have no listeners');

  const unregister = page.window.__KAVRA_EVENT_PLUGIN_INTERNALS__.unregisterListener;
  unregister('kavra://move', 3);
  unregister('kavra://resize', 99);
  assert.equal(page.internals.callbacks.has(page.window.handlerId), true);
  unregister('kavra://resize', 3);
  assert.equal(page.internals.callbacks.has(page.window.handlerId), false);

  page.evaluate('delete window.__internal_unstable_listeners_object_id__');
  dispatch({ event: 'kavra://resize', payload: null }, [3]);
  unregister('kavra://resize', 3);
  assert.equal(page.log.warnings.length, 0);
};

// The calls the shell itself builds (bridge/event_calls.cpp), written next to
// the entries as shell_calls.json by the test that runs this harness.
scenarios['the shell\'s event calls register and deliver through the page script'] = () => {
  const calls = JSON.parse(fs.readFileSync(path.join(entryDir, 'shell_calls.json'), 'utf8'));
  const page = makePage();
  const received = [];
  page.internals.callbacks.set(4242, (data) => received.push(JSON.parse(JSON.stringify(data))));
  page.internals.callbacks.set(4243, (data) => received.push(JSON.parse(JSON.stringify(data))));

  page.evaluate(calls.register);
  const registry = page.window.__internal_unstable_listeners_object_id__;
  assert.deepEqual({ ...registry['kavra://resize'][3] }, {
    event: 'kavra://resize',
    id: 3,
    handlerId: 4242,
  });
  page.evaluate(calls.deliver);
  assert.deepEqual(received, [
    { event: 'kavra://resize', payload: { width: 800, height: 600 }, id: 3 },
  ]);

  // Any text reaches the page as it was, quotes and backslashes included.
  page.evaluate(calls.registerQuoted);
  page.evaluate(calls.deliverQuoted);
  assert.deepEqual(received[1], { event: 'it\'s "q"\\</script>', payload: [1], id: 5 });

  // A registry the page keeps itself is added to, not replaced.
  const own = makePage();
  own.evaluate('window.__internal_unstable_listeners_object_id__ = { mine: { 1: {} } };');
  own.evaluate(calls.register);
  assert.deepEqual(Object.keys(own.window.__internal_unstable_listeners_object_id__).sort(), [
    'kavra://resize',
    'mine',
  ]);

  // Where the page scripts are missing the calls do nothing and throw nothing.
  for (const window of [{}, { __KAVRA_INTERNALS__: {} }]) {
    const bare = vm.createContext({ window });
    vm.runInContext(calls.register, bare);
    vm.runInContext(calls.deliver, bare);
    assert.equal(window.__internal_unstable_listeners_object_id__, undefined);
  }
  assert.equal(page.log.warnings.length, 0);
};

function element(page, tagName, attributes) {
  return new page.window.HTMLElement(tagName, attributes);
}

function mouseEvent(type, { pathFromTarget, button = 0, detail = 1, x = 10, y = 10 }) {
  const event = {
    type,
    button,
    detail,
    clientX: x,
    clientY: y,
    target: pathFromTarget[0],
    defaultPrevented: false,
    propagationStopped: false,
    composedPath: () => pathFromTarget,
    preventDefault() {
      this.defaultPrevented = true;
    },
    stopImmediatePropagation() {
      this.propagationStopped = true;
    },
  };
  return event;
}

scenarios['drag regions follow the attribute and the clickable rules'] = () => {
  const drag = 'data-kavra-drag-region';
  // Each case: the composed path from the target outward, and whether it drags.
  const cases = [
    ['deep region', [['DIV', { [drag]: 'deep' }]], true],
    ['button inside a deep region', [['BUTTON', {}], ['DIV', { [drag]: 'deep' }]], false],
    ['deep button', [['BUTTON', { [drag]: 'deep' }], ['DIV', {}]], true],
    ['empty value on the target', [['BUTTON', { [drag]: '' }]], true],
    ['empty value above the target', [['SPAN', {}], ['DIV', { [drag]: '' }]], false],
    ['true on the target', [['DIV', { [drag]: 'true' }]], true],
    ['true above the target', [['SPAN', {}], ['DIV', { [drag]: 'true' }]], false],
    ['false opts out', [['SPAN', { [drag]: 'false' }], ['DIV', { [drag]: 'deep' }]], false],
    ['unknown value goes on', [['SPAN', { [drag]: 'maybe' }], ['DIV', { [drag]: 'deep' }]], true],
    ['tabindex -1 is not clickable', [['SPAN', { tabindex: '-1' }], ['DIV', { [drag]: 'deep' }]], true],
    ['tabindex 0 is clickable', [['SPAN', { tabindex: '0' }], ['DIV', { [drag]: 'deep' }]], false],
    ['contenteditable false', [['SPAN', { contenteditable: 'false' }], ['DIV', { [drag]: 'deep' }]], true],
    ['contenteditable empty', [['SPAN', { contenteditable: '' }], ['DIV', { [drag]: 'deep' }]], false],
    ['clickable role', [['SPAN', { role: 'tab' }], ['DIV', { [drag]: 'deep' }]], false],
    ['other role', [['SPAN', { role: 'presentation' }], ['DIV', { [drag]: 'deep' }]], true],
    ['label', [['LABEL', {}], ['DIV', { [drag]: 'deep' }]], false],
    ['summary', [['SUMMARY', {}], ['DIV', { [drag]: 'deep' }]], false],
    ['non-HTML nodes are skipped', ['svg', ['DIV', { [drag]: 'deep' }], 'document'], true],
    ['no region', [['DIV', {}], 'document'], false],
  ];
  for (const [name, spec, expected] of cases) {
    const page = makePage();
    const pathFromTarget = spec.map((node) =>
      typeof node === 'string' ? { nodeName: node } : element(page, ...node),
    );
    const event = mouseEvent('mousedown', { pathFromTarget });
    page.dispatch('mousedown', event);
    const commands = page.log.requests.map(commandOf);
    assert.deepEqual(commands, expected ? ['plugin:window|start_dragging'] : [], name);
    assert.equal(event.defaultPrevented, expected, name);
    assert.equal(event.propagationStopped, expected, name);
  }

  const page = makePage();
  const region = [element(page, 'DIV', { [drag]: 'deep' })];
  for (const options of [{ button: 1 }, { button: 2 }, { detail: 3 }, { detail: 0 }]) {
    page.dispatch('mousedown', mouseEvent('mousedown', { pathFromTarget: region, ...options }));
  }
  assert.equal(page.log.requests.length, 0, 'only left single or double presses count');
};

scenarios['a double click on a drag region toggles maximize'] = () => {
  const page = makePage();
  const region = [element(page, 'DIV', { 'data-kavra-drag-region': 'deep' })];
  const commands = () => page.log.requests.map(commandOf);

  page.dispatch('mousedown', mouseEvent('mousedown', { pathFromTarget: region, detail: 1 }));
  page.dispatch('mouseup', mouseEvent('mouseup', { pathFromTarget: region, detail: 1 }));
  const secondPress = mouseEvent('mousedown', { pathFromTarget: region, detail: 2 });
  page.dispatch('mousedown', secondPress);
  assert.equal(secondPress.defaultPrevented, false);
  assert.deepEqual(commands(), ['plugin:window|start_dragging']);
  page.dispatch('mouseup', mouseEvent('mouseup', { pathFromTarget: region, detail: 2 }));
  assert.deepEqual(commands(), [
    'plugin:window|start_dragging',
    'plugin:window|internal_toggle_maximize',
  ]);

  // A release one pixel away does not maximize, nor does a second release.
  page.dispatch('mousedown', mouseEvent('mousedown', { pathFromTarget: region, detail: 2 }));
  page.dispatch('mouseup', mouseEvent('mouseup', { pathFromTarget: region, detail: 2, x: 11 }));
  page.dispatch('mouseup', mouseEvent('mouseup', { pathFromTarget: region, detail: 2 }));
  assert.equal(commands().length, 2);

  // Nor does a double click that ends outside a region.
  const outside = [element(page, 'DIV', {})];
  page.dispatch('mousedown', mouseEvent('mousedown', { pathFromTarget: region, detail: 2 }));
  page.dispatch('mouseup', mouseEvent('mouseup', { pathFromTarget: outside, detail: 2 }));
  assert.equal(commands().length, 2);
};

scenarios['print asks the shell'] = async () => {
  const page = makePage({
    fetch: () =>
      Promise.resolve(
        answer('"Command plugin:webview|print not allowed by ACL"', { kavraResponse: 'error' }),
      ),
  });
  const result = await settled(page.window.print());
  assert.deepEqual(page.log.requests.map(commandOf), ['plugin:webview|print']);
  assert.deepEqual(result, {
    state: 'rejected',
    value: 'Command plugin:webview|print not allowed by ACL',
  });
};

// ---------------------------------------------------------------------------

function redacted(text) {
  return String(text).split(invokeKey).join('<invoke key>');
}

(async () => {
  let failed = 0;
  for (const [name, run] of Object.entries(scenarios)) {
    try {
      await run();
      console.log(`ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n${redacted(error && error.stack ? error.stack : error)}`);
    }
  }
  process.exitCode = failed === 0 ? 0 : 1;
})();
