// Receives a stream of the e2e extension's `stream` command and checks each
// message against the plan it was asked to send:
//   json:   a JSON string of `size` bytes, one letter chosen by the index;
//   quoted: a JSON list of `size` bytes holding one string of "'\" pairs
//           padded with "x";
//   bytes:  `size` raw bytes, byte j of message i being (j + i) mod 256.
window.channelKit = (() => {
  'use strict';

  // Payloads from these sizes on are fetched by the page instead of evaluated.
  function isQueued({ kind, size }) {
    return size >= (kind === 'bytes' ? 1024 : 8192);
  }

  function expectedText(kind, size, index) {
    if (kind === 'json') {
      return String.fromCharCode(97 + (index % 26)).repeat(size - 2);
    }
    const room = size - 4;
    return "'\\".repeat(Math.floor(room / 3)) + 'x'.repeat(room % 3);
  }

  function byteList(message) {
    if (message instanceof ArrayBuffer) return new Uint8Array(message);
    // On the message route a fetched bytes answer arrives as a list of numbers.
    if (Array.isArray(message)) return message;
    return null;
  }

  function check(plan, index, message) {
    const { kind, size } = plan[index];
    const result = { index, kind, size, ok: false, type: Object.prototype.toString.call(message) };
    if (kind === 'bytes') {
      const bytes = byteList(message);
      if (!bytes) return result;
      result.ok = bytes.length === size && bytes.every((b, j) => b === ((j + index) & 0xff));
      result.got = bytes.length;
      return result;
    }
    const text = kind === 'json' ? message : Array.isArray(message) && message[0];
    result.ok = typeof text === 'string' && text === expectedText(kind, size, index) &&
      (kind === 'json' || message.length === 1);
    result.got = typeof text === 'string' ? text.length : typeof text;
    return result;
  }

  // Asks for the stream and settles once the answer, the end message and every
  // message before it are in, or after `timeoutMs`.
  function receive(plan, timeoutMs = 20000) {
    return new Promise((resolve) => {
      const arrival = [];
      const results = [];
      let end = null;
      let answer;
      const finish = () => resolve({ arrival, results, end, answer, plan });
      const finishWhenComplete = () => {
        if (end && answer !== undefined && arrival.length >= end.index) finish();
      };
      const id = window.__KAVRA_INTERNALS__.transformCallback((data) => {
        if (data && data.end) {
          end = data;
        } else {
          arrival.push(data.index);
          results.push(check(plan, data.index, data.message));
        }
        finishWhenComplete();
      });
      kit.invoke('plugin:e2e|stream', { channel: `__CHANNEL__:${id}`, messages: plan })
        .then((value) => { answer = value; finishWhenComplete(); },
              (error) => { answer = { error }; finish(); });
      setTimeout(finish, timeoutMs);
    });
  }

  function fetchData(number) {
    const headers = number === undefined ? {} : { 'Kavra-Channel-Id': String(number) };
    return kit.settle(kit.invoke('plugin:__KAVRA_CHANNEL__|fetch', null, { headers }));
  }

  // Fetches data numbers first..last: each should be gone by now.
  async function fetchAll(first, last) {
    const fetches = [];
    for (let n = first; n <= last; n++) fetches.push(await fetchData(n));
    return fetches;
  }

  return { receive, fetchData, fetchAll, isQueued };
})();
