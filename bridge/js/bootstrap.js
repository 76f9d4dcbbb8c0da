// Marks the document as running inside the shell and creates the internals
// object that the following scripts fill in.
(function () {
  'use strict';

  Object.defineProperty(window, 'isKavra', { value: true });

  if (window.__KAVRA_INTERNALS__ === undefined) {
    Object.defineProperty(window, '__KAVRA_INTERNALS__', { value: { plugins: {} } });
  }
})();
