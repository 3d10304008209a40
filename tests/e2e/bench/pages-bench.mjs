// Budgets of the pages, measured against a running reelvane-server: JavaScript per route (gzip
// bytes), first contentful paint with a cold cache, long tasks on the tasks page under a stream of
// live updates, and whether updates draw cards they do not concern. Prints the figures; run by
// scripts/bench-pages.sh.
import { request } from 'node:http';
import { launchBrowser, openPage, desktop, uniqueKey } from '../lib/browser.mjs';
import { startProgram } from '../lib/program.mjs';

const routes = ['/', '/create', '/batch', '/tasks'];
const fcpRuns = Number(process.env.BENCH_FCP_RUNS || 5);
const updateSeconds = Number(process.env.BENCH_UPDATE_SECONDS || 30);
const updatesPerSecond = 20;
// BENCH_PARTS picks some of js, fcp and updates (all by default), for measuring one change at a time.
const parts = new Set((process.env.BENCH_PARTS || 'js,fcp,updates').split(','));
const taskCount = 100;
const redrawSeconds = 5;
const redrawTargets = 5;

// Counts, per task card, how often React draws it again, through the hook React offers its
// developer tools: a card drawn again hands its <article> a new props object. Counting starts
// once the page sets window.__cardDrawings to an object.
function countCardDrawings() {
  const lastProps = new Map();
  window.__cardDrawings = null;
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    checkDCE() {},
    onScheduleFiberRoot() {},
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    onCommitFiberRoot(_renderer, root) {
      const stack = [root.current];
      while (stack.length > 0) {
        const fiber = stack.pop();
        const id = typeof fiber.type === 'string' ? fiber.memoizedProps?.['data-task-id'] : undefined;
        if (id !== undefined) {
          const before = lastProps.get(id);
          if (before !== fiber.memoizedProps) {
            lastProps.set(id, fiber.memoizedProps);
            if (before && window.__cardDrawings) window.__cardDrawings[id] = (window.__cardDrawings[id] ?? 0) + 1;
          }
          if (fiber.sibling) stack.push(fiber.sibling);
          continue;
        }
        if (fiber.sibling) stack.push(fiber.sibling);
        if (fiber.child) stack.push(fiber.child);
      }
    },
  };
}

function gzipBytes(url) {
  return new Promise((resolve, reject) => {
    request(url, { headers: { 'Accept-Encoding': 'gzip' } }, (res) => {
      let n = 0;
      res.on('data', (d) => (n += d.length));
      res.on('end', () => resolve(n));
    }).on('error', reject).end();
  });
}

// Not page.goto, which waits for hydration by polling the page each frame: that polling script
// lands while the page is still drawing and holds its first frame back. For the same reason the
// paint is read only once the page has had time to draw: the script that reads it is compiled on
// the page's main thread.
async function firstContentfulPaint(page, url) {
  await page.mainFrame().goto(url);
  await page.waitForTimeout(1500);
  return page.evaluate(() => new Promise((resolve) => {
    const seen = performance.getEntriesByName('first-contentful-paint')[0];
    if (seen) return resolve(seen.startTime);
    // The observer also reports first-paint, which can come well before any content.
    new PerformanceObserver((list) => {
      const fcp = list.getEntriesByName('first-contentful-paint')[0];
      if (fcp) resolve(fcp.startTime);
    }).observe({ type: 'paint', buffered: true });
  }));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => (n / 1024).toFixed(1);

const program = await startProgram({ mockArgs: ['--finish-after-polls', '1000000'], pollIntervalSec: 3600 });
const browser = await launchBrowser();
let failed = false;
try {
  const key = uniqueKey('bench');

  if (parts.has('js')) console.log('== JavaScript per route (gzip), budget 200 KB');
  for (const route of parts.has('js') ? routes : []) {
    const { page, close } = await openPage(browser, { apiKey: key });
    const scripts = new Set();
    page.on('response', (r) => {
      if (r.request().resourceType() === 'script') scripts.add(r.url());
    });
    await page.goto(program.baseUrl + route);
    await page.waitForLoadState('networkidle');
    let total = 0;
    for (const url of scripts) total += await gzipBytes(url);
    const ok = total <= 200 * 1024;
    failed ||= !ok;
    console.log(`${route.padEnd(8)} ${kb(total).padStart(7)} KB in ${scripts.size} files  ${ok ? 'ok' : 'OVER BUDGET'}`);
    await close();
  }

  if (parts.has('fcp')) {
    console.log(`== First contentful paint, cold cache, median of ${fcpRuns}, budget 300 ms`);
    console.log('   tab:     a new tab of the running browser, its HTTP cache emptied first (the budget)');
    console.log('   context: a new browser context, which also starts a renderer process for the page');
    console.log('   (reference: /healthz, a bare text answer of the same server in the same browser)');
  }
  for (const route of parts.has('fcp') ? ['/healthz', ...routes] : []) {
    const tab = [];
    const context = [];
    const tabs = await openPage(browser, { apiKey: key });
    for (let i = 0; i < fcpRuns; i++) {
      const page = await tabs.page.context().newPage();
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Network.clearBrowserCache');
      await cdp.detach();
      tab.push(await firstContentfulPaint(page, program.baseUrl + route));
      await page.close();
      const fresh = await openPage(browser, { apiKey: key });
      context.push(await firstContentfulPaint(fresh.page, program.baseUrl + route));
      await fresh.close();
    }
    await tabs.close();
    const m = median(tab);
    if (route !== '/healthz') failed ||= m >= 300;
    const runs = (xs) => `${median(xs).toFixed(0).padStart(5)} ms (runs ${xs.map((r) => r.toFixed(0)).join(' ')})`;
    console.log(`${route.padEnd(8)} tab ${runs(tab)}  ${m < 300 ? 'ok' : 'OVER BUDGET'}`);
    console.log(`${''.padEnd(8)} context ${runs(context)}`);
  }

  if (parts.has('updates')) {
    console.log(`== Tasks page: ${taskCount} tasks, ${updatesPerSecond} live updates/s for ${updateSeconds} s, budget: no long task over 50 ms`);
    const batch = Array.from({ length: taskCount }, (_, i) => ({ provider: 'sora2m', model: 'sora-2', prompt: `压力测试任务 ${i + 1}`, duration: 10, aspectRatio: '16:9' }));
    await program.api('POST', '/api/tasks/batch', { key, body: batch });
    const { items } = await program.api('GET', `/api/tasks?limit=${taskCount}`, { key });
    const { page, close } = await openPage(browser, { apiKey: key, viewport: desktop });
    await page.addInitScript(() => {
      window.__longTasks = [];
      new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((e) => e.duration)))
        .observe({ type: 'longtask', buffered: true });
    });
    // The page's live socket talks to this stand-in, which sends the updates.
    let socket;
    await page.routeWebSocket(/\/ws(\?|$)/, (ws) => { socket = ws; });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByText(items[0].prompt, { exact: true }).first().waitFor();
    const size = page.getByRole('combobox').filter({ hasText: '25条/页' });
    if (await size.evaluate((el) => el.tagName === 'SELECT')) {
      await size.selectOption({ label: '100条/页' });
    } else {
      await size.click();
      await page.getByRole('option', { name: '100条/页' }).click();
    }
    await page.getByText(items[taskCount - 1].prompt, { exact: true }).first().waitFor();
    if (!socket) throw new Error('the tasks page opened no live socket');
    await page.waitForTimeout(1000);
    await page.evaluate(() => (window.__longTasks = []));
    let sent = 0;
    const started = Date.now();
    while (Date.now() - started < updateSeconds * 1000) {
      const t = items[sent % items.length];
      const progress = (sent % 99) + 1;
      socket.send(JSON.stringify({ type: 'task_update', data: { ...t, status: 'processing', progress, updatedAt: new Date().toISOString() } }));
      sent++;
      const next = started + (sent * 1000) / updatesPerSecond;
      await new Promise((r) => setTimeout(r, Math.max(0, next - Date.now())));
    }
    await page.waitForTimeout(500);
    const longTasks = await page.evaluate(() => window.__longTasks);
    const shown = await page.getByText(/% 完成/).count();
    const worst = longTasks.length ? Math.max(...longTasks) : 0;
    failed ||= worst > 50;
    console.log(`${sent} updates sent; ${shown} progress lines shown; long tasks: ${longTasks.length}, longest ${worst.toFixed(0)} ms  ${worst > 50 ? 'OVER BUDGET' : 'ok'}`);
    await close();

    console.log(`== Tasks page: ${updatesPerSecond} live updates/s for ${redrawSeconds} s to ${redrawTargets} of the ${taskCount} cards, budget: no other card drawn again`);
    const watched = await openPage(browser, { apiKey: key, viewport: desktop });
    await watched.page.addInitScript(countCardDrawings);
    let redrawSocket;
    await watched.page.routeWebSocket(/\/ws(\?|$)/, (ws) => { redrawSocket = ws; });
    await watched.page.goto(program.baseUrl + '/tasks?size=100');
    await watched.page.getByText(items[taskCount - 1].prompt, { exact: true }).first().waitFor();
    if (!redrawSocket) throw new Error('the tasks page opened no live socket');
    await watched.page.waitForTimeout(1000);
    await watched.page.evaluate(() => (window.__cardDrawings = {}));
    const targets = items.slice(0, redrawTargets);
    for (let i = 0; i < redrawSeconds * updatesPerSecond; i++) {
      const t = targets[i % targets.length];
      redrawSocket.send(JSON.stringify({ type: 'task_update', data: { ...t, status: 'processing', progress: (i % 99) + 1, updatedAt: new Date().toISOString() } }));
      await new Promise((r) => setTimeout(r, 1000 / updatesPerSecond));
    }
    await watched.page.waitForTimeout(500);
    const drawings = await watched.page.evaluate(() => window.__cardDrawings);
    const targetIds = new Set(targets.map((t) => t.id));
    const ofTargets = Object.entries(drawings).filter(([id]) => targetIds.has(id)).reduce((n, [, c]) => n + c, 0);
    const others = Object.entries(drawings).filter(([id]) => !targetIds.has(id));
    failed ||= others.length > 0 || ofTargets === 0;
    console.log(`updated cards drawn ${ofTargets} times; other cards drawn again: ${others.length}  ${others.length > 0 ? 'OVER BUDGET' : ofTargets === 0 ? 'NOT MEASURED (no drawing seen)' : 'ok'}`);
    await watched.close();
  }
} finally {
  await browser.close();
  await program.stop();
}
process.exit(failed ? 1 : 0);
