// Clicks on links that open in a new window go to the desktop's default handler (web browser,
// mail program, dialler) instead of the webview.
(function () {
  const schemes = ['http://', 'https://', 'mailto:', 'tel:'];

  function install() {
    const body = document.body;
    if (!body) return;
    body.addEventListener('click', function (event) {
      let element = event.target;
      while (element && !(element.matches && element.matches('a'))) element = element.parentElement;
      if (!element) return;
      const address = typeof element.href === 'string' ? element.href : '';
      if (address !== '' && schemes.some((s) => address.startsWith(s)) && element.target === '_blank') {
        window.__TRAMA_INTERNALS__.invoke('plugin:shell|open', { path: address });
        event.preventDefault();
      }
    });
  }

  if (document.readyState === 'complete' || document.readyState === 'interactive') {
    install();
  } else {
    window.addEventListener('DOMContentLoaded', install, true);
  }
})();
