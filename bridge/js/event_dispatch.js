// Delivers events from the shell to the listeners the page registered.
//
// Listeners live in window.__internal_unstable_listeners_object_id__, written
// by the event extension when a page starts listening:
//
//   window.__internal_unstable_listeners_object_id__ = {
//     [eventName]: {                    // an object, or an array indexed by id
//       [eventId]: { handlerId },       // handlerId: the id returned by transformCallback
//     },
//   };
//
// Other fields of a listener entry are ignored here. The shell calls
//   window.__internal_unstable_listeners_function_id__({ event, payload }, [eventId, ...])
// and each listed listener that still exists receives the event data, with
// `id` set to its event id, through runCallback.
(function () {
  'use strict';

  const internals = window.__KAVRA_INTERNALS__;

  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: (eventData, eventIds) => {
      const registry = window.__internal_unstable_listeners_object_id__;
      const listeners = (registry && registry[eventData.event]) || [];
      for (const eventId of eventIds) {
        const listener = listeners[eventId];
        if (listener) {
          eventData.id = eventId;
          internals.runCallback(listener.handlerId, eventData);
        }
      }
    },
  });
})();
