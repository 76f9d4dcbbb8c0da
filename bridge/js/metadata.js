// Tells the page which window and web view it lives in.
(function () {
  'use strict';

  Object.defineProperty(window.__KAVRA_INTERNALS__, 'metadata', {
    value: {
      currentWindow: { label: __RAW_window_label__ },
      currentWebview: { label: __RAW_webview_label__ },
    },
  });
})();
