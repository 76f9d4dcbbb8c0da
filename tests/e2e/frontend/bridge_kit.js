// Helpers shared by the bridge fixture pages, local (kavra://localhost) and
// remote (served by the test's loopback server as /bridge_kit.js).
//
// A page learns where to report from its "report" query parameter (local
// pages cannot know the loopback port otherwise) or, on the loopback origin
// itself, uses /__report.
window.kit = (() => {
  'use strict';

  const reportUrl =
    new URLSearchParams(location.search).get('report') ||
    (location.protocol.startsWith('http') ? `${location.origin}/__report` : null);

  // Posts one JSON value to the test; resolves once the server has it.
  function report(data) {
    return fetch(reportUrl, {
      method: 'POST',
      body: JSON.stringify(data),
      headers: { 'Content-Type': 'text/plain' },
      keepalive: true,
    });
  }

  // The same, synchronously: used where the page may go away right after.
  function reportNow(data) {
    const request = new XMLHttpRequest();
    request.open('POST', reportUrl, false);
    request.setRequestHeader('Content-Type', 'text/plain');
    request.send(JSON.stringify(data));
  }

  function describe(value) {
    if (value instanceof Error) return `${value.name}: ${value.message}`;
    return value;
  }

  // { ok: true, value } or { ok: false, error } once the promise settles.
  async function settle(promise) {
    try {
      return { ok: true, value: await promise };
    } catch (error) {
      return { ok: false, error: describe(error) };
    }
  }

  // Resolves with `value` after `ms` milliseconds.
  function sleep(ms, value) {
    return new Promise((resolve) => setTimeout(() => resolve(value), ms));
  }

  function invoke(cmd, payload, options) {
    return window.__KAVRA_INTERNALS__.invoke(cmd, payload, options);
  }

  // Starts listening for a page event; resolves with the event id.
  function listen(event, handler) {
    const id = window.__KAVRA_INTERNALS__.transformCallback(handler);
    return invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: id });
  }

  function unlisten(event, eventId) {
    window.__KAVRA_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId);
    return invoke('plugin:event|unlisten', { event, eventId });
  }

  // Runs named checks in order, reporting { check, ...result } for each and
  // { check, ok: false, error } when one throws; then reports { check: 'done' }.
  async function runChecks(checks) {
    for (const [name, check] of Object.entries(checks)) {
      let result;
      try {
        result = await check();
      } catch (error) {
        result = { ok: false, error: describe(error), threw: true };
      }
      await report({ check: name, ...result });
    }
    await report({ check: 'done' });
  }

  return { report, reportNow, settle, sleep, invoke, listen, unlisten, runChecks, reportUrl };
})();
