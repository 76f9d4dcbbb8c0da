// Hands qualifying link clicks to the system: a primary-button click on a
// link that asks for a new window ("_blank", or Ctrl / Shift held) to a web,
// mail or telephone address opens it with the user's default application
// instead of the web view following it.
window.addEventListener('click', function (event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
    return;
  }

  // The composed path reaches anchors inside shadow roots, and the anchor
  // around the element that was clicked.
  const anchor = event
    .composedPath()
    .find((node) => node instanceof Node && node.nodeName.toUpperCase() === 'A');
  if (!anchor || !anchor.href) {
    return;
  }

  if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) {
    return;
  }

  // An href that does not parse throws here, before the click is touched.
  const url = new URL(anchor.href);
  if (
    url.protocol !== 'http:' &&
    url.protocol !== 'https:' &&
    url.protocol !== 'mailto:' &&
    url.protocol !== 'tel:'
  ) {
    return;
  }

  event.preventDefault();
  // The URL object travels as its JSON form, the absolute URL text. The
  // answer is not awaited: a refusal is only an unhandled rejection.
  window.__KAVRA_INTERNALS__.invoke('plugin:opener|open_url', { url });
});
