// The bridge pattern the page runs under, frozen all the way down.
(function () {
  'use strict';

  function __kavraDeepFreeze(object) {
    for (const value of Object.values(object)) {
      if (value !== null && typeof value === 'object') {
        __kavraDeepFreeze(value);
      }
    }
    return Object.freeze(object);
  }

  Object.defineProperty(window.__KAVRA_INTERNALS__, '__KAVRA_PATTERN__', {
    value: __kavraDeepFreeze(__TEMPLATE_pattern__),
  });
})();
