// The page's alert() and confirm() shown as native dialogs.
(function () {
  const invoke = (command, args) => window.__TRAMA_INTERNALS__.invoke(command, args);

  window.alert = function (message) {
    invoke('plugin:dialog|message', { message: String(message) });
  };

  window.confirm = async function (message) {
    return invoke('plugin:dialog|confirm', { message: String(message) });
  };
})();
