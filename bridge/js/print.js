// Printing is the shell's job: window.print asks the webview extension.
window.print = () => window.__KAVRA_INTERNALS__.invoke('plugin:webview|print');
