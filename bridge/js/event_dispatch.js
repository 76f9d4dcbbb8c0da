// Delivers events from the shell to the listeners the page registered.
//
// Listeners live in window.__internal_unstable_listeners_object_id__, written
// when a page starts listening:
//
//   window.__internal_unstable_listeners_object_id__ = {
//     [eventName]: {                    // an object, or an array indexed by id
//       [eventId]: { handlerId },       // handlerId: the id returned by transformCallback
//     },
//   };
//
// Other fields of a listener entry are ignored here. Delivery goes through
//   window.__internal_unstable_listeners_function_id__({ event, payload }, [eventId, ...])
// and each listed listener that still exists receives the event data, with
// `id` set to its event id, through runCallback.
//
// The shell reaches both through internals.events, the only name it writes,
// with JSON arguments:
//   internals.events.register(eventName, eventId, handlerId)
//   internals.events.deliver(eventName, payload, [eventId, ...])
(function () {
  'use strict';

  const internals = window.__KAVRA_INTERNALS__;

  function dispatch(eventData, eventIds) {
    const registry = window.__internal_unstable_listeners_object_id__;
    const listeners = (registry && registry[eventData.event]) || [];
    for (const eventId of eventIds) {
      const listener = listeners[eventId];
      if (listener) {
        eventData.id = eventId;
        internals.runCallback(listener.handlerId, eventData);
      }
    }
  }

  function register(event, id, handlerId) {
    const registry =
      window.__internal_unstable_listeners_object_id__ ||
      (window.__internal_unstable_listeners_object_id__ = Object.create(null));
    const listeners = registry[event] || (registry[event] = Object.create(null));
    listeners[id] = { event, id, handlerId };
  }

  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: dispatch,
  });

  Object.defineProperty(internals, 'events', {
    value: Object.freeze({
      register,
      deliver: (event, payload, eventIds) => dispatch({ event, payload }, eventIds),
    }),
  });
})();
