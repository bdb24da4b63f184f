// Text of the injected scripts. The bridge posts {cmd, args} as JSON text to the host's
// message handler and parses the JSON text it answers; a refusal rejects the promise
// with an Error whose message is the host's text.
#include "bridge/injected_scripts.hpp"

namespace korval::bridge {

std::string_view invoke_bridge_script() {
  return R"JS((() => {
  const channel = window.webkit.messageHandlers.korvalInvoke;
  const invoke = (cmd, args = {}) =>
    channel.postMessage(JSON.stringify({ cmd, args })).then((answer) => JSON.parse(answer));
  Object.defineProperty(window, '__KORVAL_INTERNALS__', {
    value: Object.freeze({ invoke }), enumerable: false, writable: false, configurable: false,
  });
})();)JS";
}

std::string_view link_opener_script() {
  return R"JS((() => {
  const external = /^(https?:\/\/|mailto:|tel:)/;
  const onClick = (event) => {
    const anchor = event.target instanceof Element ? event.target.closest('a') : null;
    if (!anchor || typeof anchor.href !== 'string') return;
    const address = anchor.href;
    if (address === '' || !external.test(address) || anchor.target !== '_blank') return;
    event.preventDefault();
    window.__KORVAL_INTERNALS__.invoke('host:open_link', { url: address }).catch(() => {});
  };
  const install = () => document.body.addEventListener('click', onClick);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install);
  else install();
})();)JS";
}

}  // namespace korval::bridge
