// Routes each call of invoke according to the bridge pattern. Under
// "brownfield" a call goes straight to the request sender.
(function () {
  'use strict';

  const internals = window.__KAVRA_INTERNALS__;
  const pattern = internals.__KAVRA_PATTERN__.pattern;

  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze((message) => {
      if (pattern === 'brownfield') {
        internals.postMessage(message);
        return;
      }
      console.error(`the bridge pattern "${pattern}" is not supported; the call is dropped`);
    }),
  });
})();
