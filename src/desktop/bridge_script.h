#pragma once

namespace reelvane::desktop {

// The name of the script message handler that carries bound-method calls.
inline constexpr const char* kBridgeHandler = "reelvane";

// Injected into every page before its own scripts: window.reelvane.App.<Method>() returns a
// Promise of the method's result (rejected with the error's text); EventsOn(name, callback)
// listens to a desktop event and returns a function that stops listening; EventsOff(name) drops
// every listener of it. Each event is also dispatched on window as a CustomEvent named
// "reelvane:<name>" whose detail is the argument.
inline constexpr const char* kBridgeScript = R"JS((() => {
  if (window.reelvane) return;
  const post = window.webkit.messageHandlers.reelvane;
  const methods = ["GetConfig", "IsConfigured", "OpenConfigDir", "OpenDataDir", "GetAPIURL",
                   "CheckForUpdate", "GetCurrentVersion", "OpenDownloadPage"];
  const App = {};
  for (const m of methods) App[m] = () => post.postMessage(m);
  const listeners = new Map();
  const EventsOn = (name, cb) => {
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(cb);
    return () => listeners.get(name)?.delete(cb);
  };
  const EventsOff = (name) => { listeners.delete(name); };
  const emit = (name, arg) => {
    for (const cb of [...(listeners.get(name) ?? [])]) {
      try { cb(arg); } catch (e) { console.error(e); }
    }
    window.dispatchEvent(new CustomEvent("reelvane:" + name, { detail: arg }));
  };
  Object.defineProperty(window, "reelvane", {
    value: Object.freeze({ App: Object.freeze(App), EventsOn, EventsOff }),
  });
  Object.defineProperty(window, "__reelvaneEmit", { value: emit });
})();)JS";

} // namespace reelvane::desktop
