// The core functions of the bridge: private scheme URLs, the callback
// registry, and invoke, which sends a command and returns a Promise.
(function () {
  'use strict';

  const internals = window.__KAVRA_INTERNALS__;
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;

  // Web views that cannot serve private schemes directly reach them as
  // http(s)://<scheme>.localhost/ instead.
  const schemesAsHosts = osName === 'windows' || osName === 'android';

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    return schemesAsHosts
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`;
  }

  const callbacks = new Map();

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Random numbers are drawn from the system 64 at a time (one call into
  // the engine instead of one per id) and handed out one by one.
  const drawn = new Uint32Array(64);
  let nextDrawn = drawn.length;

  // A random id that no live callback has: with thousands of calls in
  // flight, random ids meet, and two calls under one id would take each
  // other's answers.
  function freshId() {
    let id;
    do {
      if (nextDrawn === drawn.length) {
        window.crypto.getRandomValues(drawn);
        nextDrawn = 0;
      }
      id = drawn[nextDrawn++];
    } while (callbacks.has(id));
    return id;
  }

  // Registers `callback` under a fresh random id and returns the id. A
  // callback registered with `once` removes itself before it runs.
  function transformCallback(callback, once = false) {
    const id = freshId();
    callbacks.set(id, (data) => {
      if (once) {
        unregisterCallback(id);
      }
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
      return;
    }
    console.warn(
      `Couldn't find callback id ${id}. The page may have been reloaded ` +
        'while a native operation was still running.',
    );
  }

  // Calls made before the pattern router exists wait here and are sent in
  // order once it does.
  const waitingCalls = [];
  let waitTimer = null;

  function send(message) {
    try {
      internals.ipc(message);
    } catch (error) {
      // The call never left the page: fail it through its own error callback.
      runCallback(message.error, error);
    }
  }

  function sendWaitingCalls() {
    if (typeof internals.ipc !== 'function') {
      return;
    }
    clearInterval(waitTimer);
    waitTimer = null;
    for (const message of waitingCalls.splice(0)) {
      send(message);
    }
  }

  function sendOrWait(message) {
    if (waitTimer === null && typeof internals.ipc === 'function') {
      send(message);
      return;
    }
    waitingCalls.push(message);
    if (waitTimer === null) {
      waitTimer = setInterval(sendWaitingCalls, 50);
    }
  }

  // Each call registers two one-shot callbacks; whichever runs first removes
  // both and settles the Promise, so the Promise settles exactly once. Each
  // is registered as transformCallback(..., true) would, without the extra
  // wrapper: two functions per call.
  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = freshId();
      callbacks.set(callback, (result) => {
        callbacks.delete(callback);
        callbacks.delete(error);
        resolve(result);
      });
      const error = freshId();
      callbacks.set(error, (reason) => {
        callbacks.delete(error);
        callbacks.delete(callback);
        reject(reason);
      });
      sendOrWait({ cmd, callback, error, payload, options });
    });
  }

  const definitions = {
    convertFileSrc,
    transformCallback,
    unregisterCallback,
    runCallback,
    callbacks,
    invoke,
  };
  for (const [name, value] of Object.entries(definitions)) {
    Object.defineProperty(internals, name, { value });
  }
})();
