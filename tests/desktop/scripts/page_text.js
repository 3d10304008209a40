// The text of the page the window shows, once it has some.
for (let i = 0; i < 100 && !document.body?.innerText; i++)
  await new Promise((r) => setTimeout(r, 50));
return { text: document.body ? document.body.innerText : "", hasBridge: typeof window.reelvane };
