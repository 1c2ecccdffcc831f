/*
 * Builds the script injected into the app's pages by substituting quoted values into a fixed
 * JavaScript template. Once it runs on a page of the app's scheme, the script installs a frozen
 * window.__bridge whose invoke posts messages through the WebKit "bridge" message handler. A reply
 * is a string whose first character is "1" for a JSON result; any other first character means the
 * rest is error text. listen keeps handlers in a page-side map and registers them natively. Native
 * code then fires them through window.__bridge_dispatch. Clicks on external links with target
 * _blank are sent to plugin:shell|open.
 */
#include "shell/bridge_script.h"

#include "json/value.h"

namespace montavo::shell {

namespace {

// SCHEME, NONCE and FILE_BASE are bare placeholder words that replace_all substitutes everywhere,
// so no other part of the script may contain them. The opening guard leaves pages of other schemes
// untouched and keeps a bridge already installed. listen adds its handler before the native call
// and removes it again if that call fails.
constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  if (location.protocol !== SCHEME + ':' || window.__bridge) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bridge;
  if (!channel) return;

  function errorText(e) {
    if (typeof e === 'string') return e;
    if (e && typeof e.message === 'string') return e.message;
    return String(e);
  }

  function invoke(cmd, args) {
    let payload = '{}';
    let bytes = false;
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      bytes = true;
    } else {
      try {
        payload = JSON.stringify(args === undefined ? {} : args);
      } catch (e) {
        return Promise.reject(errorText(e));
      }
    }
    return channel.postMessage({ n: NONCE, c: String(cmd), a: payload, b: bytes }).then(
      (reply) => {
        const text = String(reply);
        if (text.charAt(0) === '1') return JSON.parse(text.slice(1));
        throw text.slice(1);
      },
      (e) => { throw errorText(e); });
  }

  const handlers = new Map();
  let nextId = 1;

  function dispatch(event, payload) {
    for (const [id, h] of Array.from(handlers)) {
      if (h.event !== event) continue;
      try { h.fn({ event: event, id: id, payload: payload }); } catch (e) { console.error(e); }
    }
  }

  async function listen(event, fn) {
    const id = nextId++;
    handlers.set(id, { event: String(event), fn: fn });
    try {
      await invoke('plugin:event|listen', { event: String(event), handler: id });
    } catch (e) {
      handlers.delete(id);
      throw e;
    }
    return function unlisten() {
      if (!handlers.delete(id)) return Promise.resolve();
      return invoke('plugin:event|unlisten', { event: String(event), eventId: id }).catch(() => {});
    };
  }

  function localFileUrl(path) {
    return FILE_BASE + encodeURIComponent(String(path));
  }

  Object.defineProperty(window, '__bridge', {
    value: Object.freeze({ invoke: invoke, listen: listen, localFileUrl: localFileUrl }),
  });
  Object.defineProperty(window, '__bridge_dispatch', { value: dispatch });

  // Links that ask for a new window open with the system instead.
  function interceptLinks() {
    document.body.addEventListener('click', function (e) {
      let target = e.target;
      while (target != null) {
        if (target.matches && target.matches('a')) {
          const href = target.href;
          if (href && ['http://', 'https://', 'mailto:', 'tel:'].some((p) => href.startsWith(p)) &&
              target.target === '_blank') {
            invoke('plugin:shell|open', { path: href }).catch((err) => console.error(err));
            e.preventDefault();
          }
          break;
        }
        target = target.parentElement;
      }
    }, true);
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', interceptLinks);
  } else {
    interceptLinks();
  }
})();
)JS";

void replace_all(std::string& text, std::string_view from, const std::string& to) {
    // The search resumes past the inserted text, so a replacement that itself contains `from` is
    // not scanned again and cannot loop.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// Each value goes through json::quote, so it lands as a string literal. For example, scheme app
// makes the guard compare location.protocol with "app" + ':'.
std::string bridge_script(std::string_view scheme, std::string_view nonce, std::string_view file_base) {
    std::string script(kScript);
    replace_all(script, "SCHEME", json::quote(scheme));
    replace_all(script, "NONCE", json::quote(nonce));
    replace_all(script, "FILE_BASE", json::quote(file_base));
    return script;
}

}  // namespace montavo::shell
