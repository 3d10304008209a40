// Rewrites a pre-rendered page so that its scripts start only once the page has been drawn.
// The page is complete without script; fetching, compiling and running the modules before the
// first frame only holds that frame back, most of all in a window drawn without a graphics
// processor, and compiling them beside the drawing of that frame holds it back as much. The module
// preloads and the inline module script are taken out and put back once the browser reports the
// first frame with content on screen: from the first frame callback where it reports no paints or
// where the page is held hidden until it has started (the language step), and after 500 ms at the
// latest, since hidden documents draw no frames.
const PRELOAD = /<link rel="modulepreload" href="([^"]+)"\/?>/g;
const MODULE = /<script type="module" async="">([\s\S]*?)<\/script>/;

// A JavaScript string literal that may stand inside an HTML script element.
const scriptString = (text) =>
  JSON.stringify(text)
    .replace(/<\/(script)/gi, "<\\/$1")
    .replace(/<!--/g, "<\\!--");

export function deferScripts(html) {
  const module = MODULE.exec(html);
  if (!module) return html;
  const preloads = [...html.matchAll(PRELOAD)].map((m) => m[1]);
  const start =
    "(function(){var d=document,s=false;function go(){if(s)return;s=true;" +
    `${JSON.stringify(preloads)}.forEach(function(h){var l=d.createElement("link");` +
    'l.rel="modulepreload";l.href=h;d.head.appendChild(l)});' +
    'var m=d.createElement("script");m.type="module";' +
    `m.textContent=${scriptString(module[1])};d.body.appendChild(m)}` +
    "function soon(){setTimeout(go,0)}" +
    "var P=window.PerformanceObserver,t=P&&P.supportedEntryTypes;" +
    'if(t&&t.indexOf("paint")>=0&&!d.documentElement.hasAttribute("data-language-pending"))new P(function(l,o){' +
    'if(l.getEntriesByName("first-contentful-paint").length){o.disconnect();soon()}' +
    '}).observe({type:"paint",buffered:true});' +
    "else requestAnimationFrame(soon);" +
    "setTimeout(go,500)})()";
  return html.replace(PRELOAD, "").replace(MODULE, () => `<script>${start}</script>`);
}
