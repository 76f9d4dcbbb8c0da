// The request sender: window.__KAVRA_INTERNALS__.postMessage(message) sends
// one command call { cmd, callback, error, payload, options } to the shell.
//
// Calls go over the "ipc" scheme as POST requests. When such a request fails,
// the page warns, switches every later call to the message route
// (window.ipc.postMessage) and resends the failed call there with the same
// callback ids.
//
// The invoke key stays in this closure. Everything that carries it is built
// from functions taken before any page script runs and from objects without
// a prototype, so a page that patches built-ins later cannot read it.
(function () {
  'use strict';

  const invokeKey = __TEMPLATE_invoke_key__;

  const internals = window.__KAVRA_INTERNALS__;
  const fetchFromPage = window.fetch.bind(window);
  const postToHandler = window.ipc.postMessage;
  const stringify = JSON.stringify;
  const ByteArray = Uint8Array;

  let bridgeSchemeFailed = false;

  // Values that JSON cannot carry as they are become plain data.
  function replacer(_key, value) {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries());
    }
    if (value instanceof Uint8Array) {
      return Array.from(value);
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value));
    }
    if (value !== null && typeof value === 'object' && '__KAVRA_TO_IPC_KEY__' in value) {
      return value.__KAVRA_TO_IPC_KEY__();
    }
    return value;
  }

  function isBinaryPayload(payload) {
    return payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || isByteList(payload);
  }

  // An Array whose every entry is a whole number from 0 to 255 (no holes).
  function isByteList(payload) {
    if (!Array.isArray(payload)) {
      return false;
    }
    for (let i = 0; i < payload.length; i++) {
      const value = payload[i];
      if (typeof value !== 'number' || !(value >= 0 && value <= 255) || value % 1 !== 0) {
        return false;
      }
    }
    return true;
  }

  // The bytes of a binary payload. Given an Array itself, fetch would send
  // its text ("1,2,3"): an Array of byte values goes as those bytes, which
  // is what the message route hands the command too (as numbers).
  function binaryBody(payload) {
    if (!Array.isArray(payload)) {
      return payload;
    }
    const bytes = new ByteArray(payload.length);
    for (let i = 0; i < payload.length; i++) {
      bytes[i] = payload[i];
    }
    return bytes;
  }

  // What a call without option headers has; never changed.
  const noPairs = [];

  // The call's option headers as [name, value] pairs; they may be given as a
  // Headers object, a list of pairs or a plain object.
  function optionHeaderPairs(options) {
    const headers = options && options.headers;
    if (headers === undefined || headers === null) {
      return noPairs;
    }
    if (headers instanceof Headers || Array.isArray(headers)) {
      return Array.from(headers, ([name, value]) => [String(name), String(value)]);
    }
    return Object.entries(headers).map(([name, value]) => [name, String(value)]);
  }

  const reservedHeaders = ['content-type', 'kavra-callback', 'kavra-error', 'kavra-invoke-key'];

  // The option headers first, then the bridge's own, which win over option
  // headers of the same name in any letter case. The record has no prototype
  // and, once it holds the key, goes nowhere but to fetch.
  function requestHeaders(message, contentType) {
    // The bridge's own headers, in one literal: for the common call, one
    // without option headers, they are the whole record.
    const own = {
      __proto__: null,
      'Content-Type': contentType,
      'Kavra-Callback': String(message.callback),
      'Kavra-Error': String(message.error),
      'Kavra-Invoke-Key': invokeKey,
    };
    const pairs = optionHeaderPairs(message.options);
    if (pairs === noPairs) {
      return own;
    }
    const headers = { __proto__: null };
    for (const [name, value] of pairs) {
      if (!reservedHeaders.includes(name.toLowerCase())) {
        headers[name] = value;
      }
    }
    // Without a prototype, for-in sees the record's own keys alone.
    for (const name in own) {
      headers[name] = own[name];
    }
    return headers;
  }

  // Reads an answer body by the media type the shell announced (the
  // Content-Type up to its first comma).
  function readAnswer(response) {
    const contentType = response.headers.get('content-type') || '';
    const comma = contentType.indexOf(',');
    const mediaType = comma < 0 ? contentType : contentType.slice(0, comma);
    if (mediaType === 'application/json') {
      return response.json();
    }
    if (mediaType === 'text/plain') {
      return response.text();
    }
    return response.arrayBuffer();
  }

  function sendOverBridgeScheme(message) {
    const binary = isBinaryPayload(message.payload);
    const headers = requestHeaders(
      message,
      binary ? 'application/octet-stream' : 'application/json',
    );
    const body = binary ? binaryBody(message.payload) : stringify(message.payload, replacer);

    // The callback the answer goes to, known once its headers are in.
    let answerId;
    fetchFromPage(internals.convertFileSrc(message.cmd, 'ipc'), {
      __proto__: null,
      method: 'POST',
      headers,
      body,
    })
      .then((response) => {
        answerId =
          response.headers.get('Kavra-Response') === 'ok' ? message.callback : message.error;
        return readAnswer(response);
      })
      // Only a failed request or an unreadable body moves the page over; an
      // exception from the page's own callback must not resend the call.
      .then(
        (value) => internals.runCallback(answerId, value),
        (reason) => fallBackToMessageRoute(message, reason),
      );
  }

  function sendOverMessageRoute(message) {
    const options = {
      ...message.options,
      headers: Object.fromEntries(optionHeaderPairs(message.options)),
      customProtocolIpcBlocked: bridgeSchemeFailed,
    };

    // Written piece by piece so that the key is never handed to the replacer
    // or to any method a page could have replaced.
    const payload = stringify(message.payload, replacer);
    const text =
      '{"cmd":' +
      stringify(String(message.cmd)) +
      ',"callback":' +
      stringify(message.callback) +
      ',"error":' +
      stringify(message.error) +
      ',"payload":' +
      (payload === undefined ? '{}' : payload) +
      ',"options":' +
      stringify(options, replacer) +
      ',"__KAVRA_INVOKE_KEY__":' +
      stringify(invokeKey) +
      '}';
    postToHandler(text);
  }

  function fallBackToMessageRoute(message, reason) {
    console.warn(
      'IPC custom protocol failed, Kavra will now use the postMessage interface instead',
      reason,
    );
    bridgeSchemeFailed = true;
    try {
      sendOverMessageRoute(message);
    } catch (error) {
      // Nobody else will answer this call now: fail it.
      internals.runCallback(message.error, String(error));
    }
  }

  Object.defineProperty(internals, 'postMessage', {
    value: (message) => {
      if (bridgeSchemeFailed) {
        sendOverMessageRoute(message);
      } else {
        sendOverBridgeScheme(message);
      }
    },
  });
})();
