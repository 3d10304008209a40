// Run in the dashboard by the window test: shows the create page in a frame over the window,
// focuses the prompt and reports how the engine draws the prompt card's focus ring.
const until = async (cond, ms) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = cond();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 100));
  }
  return null;
};
const frame = document.createElement("iframe");
frame.style.cssText = "position:fixed;left:0;top:0;width:1200px;height:780px;border:0;z-index:9999";
frame.src = "/create";
document.body.append(frame);
const out = {};
out.loaded = !!(await until(() => frame.contentDocument?.documentElement?.dataset.hydrated === "true", 60000));
const doc = frame.contentDocument;
const ring = await until(() => doc.querySelector('[data-testid="prompt-glow"]'), 20000);
doc.querySelector("textarea").focus();
const cs = frame.contentWindow.getComputedStyle(ring);
// The ring fades in; a loaded machine takes longer than the transition says.
await until(() => cs.opacity === "1", 10000);
const card = ring.parentElement.getBoundingClientRect();
const r = ring.getBoundingClientRect();
out.opacity = cs.opacity;
out.webkitMaskComposite = cs.webkitMaskComposite;
out.maskComposite = cs.maskComposite;
out.maskImage = cs.maskImage || cs.webkitMaskImage;
out.maskClip = cs.maskClip || cs.webkitMaskClip;
out.padding = cs.paddingTop;
out.ringVsCard = [r.left - card.left, r.top - card.top, r.width - card.width, r.height - card.height];
out.supportsExclude = CSS.supports("mask-composite", "exclude");
out.supportsXor = CSS.supports("-webkit-mask-composite", "xor");
return out;
