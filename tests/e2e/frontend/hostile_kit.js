// Hostile requests to the private schemes, for test_hostile.py: the same
// script runs in a local page (kavra://localhost/hostile.html) and in a
// remote one (served by the loopback server).
window.hostile = (() => {
  'use strict';

  const MADE_UP_KEY = 'madeUpKeymadeUpKey00';
  const IPC_URL = 'ipc://localhost/plugin%3Aapp%7Cname';
  const TARGETS = { ipc: IPC_URL, kavra: 'kavra://localhost/' };

  const BODIES = {
    blob: () => new Blob(['{}']),
    typed_blob: () => new Blob(['{"a":1}'], { type: 'application/json' }),
    file_in_form_data: () => {
      const data = new FormData();
      data.append('file', new File(['hello'], 'a.txt', { type: 'text/plain' }));
      return data;
    },
    bytes: () => new Uint8Array([1, 2, 3]),
    string: () => '{}',
    url_search_params: () => new URLSearchParams({ a: '1' }),
  };

  function wrongKeyHeaders(contentType) {
    return {
      'Content-Type': contentType,
      'Kavra-Callback': '1',
      'Kavra-Error': '2',
      'Kavra-Invoke-Key': MADE_UP_KEY,
    };
  }

  // 'settled', 'failed' or, after `ms`, 'pending'.
  function outcome(promise, ms) {
    return Promise.race([
      promise.then(() => 'settled', () => 'failed'),
      kit.sleep(ms, 'pending'),
    ]);
  }

  function xhr(url, body, headers = {}) {
    return new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.open('POST', url);
      for (const [name, value] of Object.entries(headers)) request.setRequestHeader(name, value);
      request.onload = () => resolve(request.status);
      request.onerror = () => reject(new Error('xhr failed'));
      request.send(body);
    });
  }

  // A form posted into a frame of its own: with a file, or url-encoded.
  function formPost(url, withFile) {
    const frame = document.createElement('iframe');
    frame.name = `target-${Math.random().toString(36).slice(2)}`;
    document.body.appendChild(frame);
    const form = document.createElement('form');
    form.method = 'POST';
    form.action = url;
    form.target = frame.name;
    const input = document.createElement('input');
    input.name = 'field';
    if (withFile) {
      form.enctype = 'multipart/form-data';
      input.type = 'file';
      const transfer = new DataTransfer();
      transfer.items.add(new File(['hello'], 'a.txt', { type: 'text/plain' }));
      input.files = transfer.files;
    } else {
      input.value = 'a|b';
    }
    form.appendChild(input);
    document.body.appendChild(form);
    const loaded = new Promise((resolve) => {
      frame.onload = () => resolve('loaded');
    });
    form.submit();
    return loaded;
  }

  // Every body kind by every way of sending it to both schemes; then a
  // normal call, which must be answered.
  async function table() {
    const requests = {};
    for (const [target, url] of Object.entries(TARGETS)) {
      for (const [kind, body] of Object.entries(BODIES)) {
        requests[`${target}/${kind}/fetch`] = fetch(url, { method: 'POST', body: body() });
        requests[`${target}/${kind}/no_cors`] = fetch(url, {
          method: 'POST', mode: 'no-cors', body: body(),
        });
        requests[`${target}/${kind}/xhr`] = xhr(url, body());
        if (target === 'ipc') {
          requests[`${target}/${kind}/fetch_wrong_key`] = fetch(url, {
            method: 'POST', body: body(), headers: wrongKeyHeaders('application/octet-stream'),
          });
          requests[`${target}/${kind}/xhr_wrong_key`] = xhr(url, body(),
            wrongKeyHeaders('application/json'));
        }
      }
      requests[`${target}/form/file`] = formPost(url, true);
      requests[`${target}/form/url_encoded`] = formPost(url, false);
    }
    const outcomes = {};
    await Promise.all(Object.entries(requests).map(async ([name, promise]) => {
      outcomes[name] = await outcome(promise, 3000);
    }));
    const normal = await kit.settle(kit.invoke('x'));
    return { outcomes, normal };
  }

  // Counts the answers to a small call made every 20 ms while `work` runs
  // and for `ms` after it began.
  async function answeredDuring(work, ms) {
    let sent = 0;
    let answered = 0;
    const timer = setInterval(() => {
      sent++;
      kit.invoke('x').catch(() => {}).then(() => { answered++; });
    }, 20);
    await work();
    await kit.sleep(ms);
    clearInterval(timer);
    return { sent, answered };
  }

  // Large bodies without the key, on both routes.
  async function flood() {
    // The test reads the memory of the idle app in the meantime.
    await kit.sleep(2000);
    const eight = new Uint8Array(8 << 20).fill(7);
    const huge = JSON.stringify(['x'.repeat(32 << 20)]);
    const pending = [];
    const counts = await answeredDuring(async () => {
      for (let i = 0; i < 32; i++) {
        pending.push(fetch(IPC_URL, {
          method: 'POST', body: eight, headers: wrongKeyHeaders('application/octet-stream'),
        }));
      }
      const keyless = [];
      for (let i = 0; i < 32; i++) keyless.push(fetch(IPC_URL, { method: 'POST', body: eight }));
      pending.push(fetch(IPC_URL, {
        method: 'POST', body: huge, headers: wrongKeyHeaders('application/json'),
      }));
      window.webkit.messageHandlers.ipc.postMessage(
        `{"cmd":"x","callback":1,"error":2,"payload":${huge},"__KAVRA_INVOKE_KEY__":"${MADE_UP_KEY}"}`);
      await Promise.all(keyless.map((request) => request.then((r) => r.status, () => 'failed')));
    }, 3000);
    const outcomes = await Promise.all(pending.map((request) => outcome(request, 500)));
    const tally = {};
    for (const value of outcomes) tally[value] = (tally[value] || 0) + 1;
    return { ...counts, wrongKeyOutcomes: tally };
  }

  // The same page with nothing to do: the requests of the last one are gone.
  function moveOn() {
    const next = new URL(location.href);
    next.searchParams.set('mode', 'idle');
    location.href = next.href;
  }

  // Hands a link to the system opener (granted to local pages only).
  async function open() {
    return { opened: await kit.settle(kit.invoke('plugin:opener|open_url', {
      url: 'https://example.org/descriptors',
    })) };
  }

  // Raw bodies at the size limit and one byte over, then a normal call.
  async function cap() {
    const limit = 64 << 20;
    const results = {};
    for (const size of [limit, limit + 1]) {
      results[size] = await kit.settle(kit.invoke('plugin:e2e|length', new Uint8Array(size)));
    }
    results.after = await kit.settle(kit.invoke('plugin:e2e|length', new Uint8Array(3)));
    return { results };
  }

  return { table, flood, open, cap, moveOn, idle: () => ({}) };
})();
