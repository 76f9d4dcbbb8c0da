// The message route of the bridge: window.ipc.postMessage(text) hands the
// text to the web view's script message handler "ipc".
(function () {
  'use strict';

  // Take hold of the handler before any page script runs, so that a page
  // replacing window.webkit later cannot catch the bridge's messages.
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.ipc;
  const post = handler
    ? handler.postMessage.bind(handler)
    : (message) => window.webkit.messageHandlers.ipc.postMessage(message);

  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (message) => post(message),
    }),
  });
})();
