// Elements marked with data-kavra-drag-region move the window when dragged
// with the left button and toggle maximize when double-clicked.
//
// Attribute values: "deep" makes the element and everything inside it a drag
// region; "" or "true" only the element itself; "false" opts out. Clickable
// elements inside a region stay clickable unless they carry the attribute.
//
// A double click maximizes on the second button release, and only when the
// pointer has not moved since the second press.
const dragRegionAttribute = 'data-kavra-drag-region';

const clickableTags = new Set([
  'A',
  'BUTTON',
  'INPUT',
  'SELECT',
  'TEXTAREA',
  'LABEL',
  'SUMMARY',
]);

const clickableRoles = new Set([
  'button',
  'link',
  'menuitem',
  'tab',
  'checkbox',
  'radio',
  'switch',
  'option',
]);

function isClickable(element) {
  if (clickableTags.has(element.tagName)) {
    return true;
  }
  const editable = element.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') {
    return true;
  }
  const tabIndex = element.getAttribute('tabindex');
  if (tabIndex !== null && tabIndex !== '-1') {
    return true;
  }
  return clickableRoles.has(element.getAttribute('role'));
}

// Walks from the event target outward and decides by the first element that
// settles it.
function isOverDragRegion(event) {
  for (const node of event.composedPath()) {
    if (!(node instanceof HTMLElement)) {
      continue;
    }
    const value = node.getAttribute(dragRegionAttribute);
    if (value === null) {
      if (isClickable(node)) {
        return false;
      }
      continue;
    }
    if (value === 'false') {
      return false;
    }
    if (value === 'deep') {
      return true;
    }
    if (value === '' || value === 'true') {
      return node === event.target;
    }
  }
  return false;
}

function invokeWindowCommand(command) {
  return window.__KAVRA_INTERNALS__.invoke(`plugin:window|${command}`);
}

// Where the second press of a double click happened, until its release.
let doubleClickPosition = null;

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) {
    return;
  }
  if (!isOverDragRegion(event)) {
    return;
  }
  if (event.detail === 2) {
    doubleClickPosition = { x: event.clientX, y: event.clientY };
    return;
  }
  event.preventDefault();
  event.stopImmediatePropagation();
  invokeWindowCommand('start_dragging');
});

document.addEventListener('mouseup', (event) => {
  if (event.button !== 0 || event.detail !== 2) {
    return;
  }
  const position = doubleClickPosition;
  doubleClickPosition = null;
  if (
    position !== null &&
    position.x === event.clientX &&
    position.y === event.clientY &&
    isOverDragRegion(event)
  ) {
    invokeWindowCommand('internal_toggle_maximize');
  }
});
