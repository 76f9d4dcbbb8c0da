// Lets the event extension's page code drop the callback of a listener it
// removes. Listeners are stored as described in the event dispatch script:
// window.__internal_unstable_listeners_object_id__[event][eventId].handlerId.
Object.defineProperty(window, '__KAVRA_EVENT_PLUGIN_INTERNALS__', {
  value: Object.freeze({
    unregisterListener: (event, eventId) => {
      const registry = window.__internal_unstable_listeners_object_id__ || {};
      const listeners = registry[event];
      const listener = listeners && listeners[eventId];
      if (listener) {
        window.__KAVRA_INTERNALS__.unregisterCallback(listener.handlerId);
      }
    },
  }),
});
