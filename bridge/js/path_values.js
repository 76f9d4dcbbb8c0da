// The path separator and the list delimiter of the system, for page code
// that builds paths.
Object.defineProperty(window.__KAVRA_INTERNALS__.plugins, 'path', {
  value: {
    sep: __TEMPLATE_sep__,
    delimiter: __TEMPLATE_delimiter__,
  },
});
