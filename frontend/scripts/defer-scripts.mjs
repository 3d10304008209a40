// Rewrites a pre-rendered page so that its scripts start only once the page has been drawn.
// The page is complete without script; fetching, compiling and running the modules before the
// first frame only holds that frame back, most of all in a window drawn without a graphics
// processor. The module preloads and the inline module script are taken out and put back from a
// frame callback (or after 500 ms, since hidden documents draw no frames).
const PRELOAD = /<link rel="modulepreload" href="([^"]+)"\/?>/g;
const MODULE = /<script type="module" async="">([\s\S]*?)<\/script>/;

// A JavaScript string literal that may stand inside an HTML script element.
const scriptString = (text) =>
  JSON.stringify(text).replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");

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
    "requestAnimationFrame(function(){setTimeout(go,0)});setTimeout(go,500)})()";
  return html.replace(PRELOAD, "").replace(MODULE, () => `<script>${start}</script>`);
}
