// Puts the stylesheet of a pre-rendered page into the page itself. A linked stylesheet holds the
// first frame back by one more request, and the browser starts drawing the top of the page only
// once it has it; with the rules in the document it draws as soon as the first part is parsed.
// The link element stays, since the page's script renders it and hydration expects it, but
// disabled and with a media query that matches nothing: it neither blocks drawing nor applies the
// rules a second time, and the browser neither fetches nor parses the sheet again beside the first
// frame.
const STYLESHEET = /<link rel="stylesheet" href="([^"]+)"\/?>/g;

// `readStyle` gives the text of the stylesheet at a path of the site, or undefined.
export function inlineStyles(html, readStyle) {
  return html.replace(STYLESHEET, (link, href) => {
    const css = readStyle(href);
    // A "</style" inside the rules would end the element early; such a sheet stays linked.
    if (css === undefined || /<\/style/i.test(css)) return link;
    return `<style>${css}</style><link rel="stylesheet" href="${href}" media="not all" disabled=""/>`;
  });
}
