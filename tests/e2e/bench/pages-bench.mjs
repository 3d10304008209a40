// Budgets of the pages, measured against a running reelvane-server: JavaScript per route (gzip
// bytes), first contentful paint with a cold cache, long tasks on the tasks page under a stream of
// live updates, and whether updates draw cards they do not concern. Paints are measured twice, as users meet the pages: first with no key
// stored and an empty database, then with a key stored and 1,000 tasks of that key in the
// database. The gallery is measured with 10,000 finished and downloaded works of one key: its first
// tiles with a cold cache, long tasks while it is scrolled to the end, and its JavaScript.
// Prints the figures; run by scripts/bench-pages.sh.
import { execFileSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { join } from 'node:path';
import { launchBrowser, openPage, desktop, uniqueKey } from '../lib/browser.mjs';
import { png } from '../lib/files.mjs';
import { startProgram } from '../lib/program.mjs';

const routes = ['/', '/create', '/batch', '/tasks', '/preferences'];
const fcpRuns = Number(process.env.BENCH_FCP_RUNS || 5);
const fcpBudget = 250;
const updateSeconds = Number(process.env.BENCH_UPDATE_SECONDS || 30);
const updateRuns = Number(process.env.BENCH_UPDATE_RUNS || 3);
const updatesPerSecond = 20;
// BENCH_CPU_SLOWDOWN > 1 has Chromium run each page's main thread that many times slower, as on a
// busy or modest machine: a budget met only on an idle machine shows here.
const cpuSlowdown = Number(process.env.BENCH_CPU_SLOWDOWN || 1);
// BENCH_PARTS picks some of js, fcp, updates and gallery (all by default), for measuring one change
// at a time.
const parts = new Set((process.env.BENCH_PARTS || 'js,fcp,updates,gallery').split(','));
const taskCount = 100;
const storedTasks = 1000;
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
async function firstContentfulPaint(page, url, { clearCache = false } = {}) {
  const cdp = await page.context().newCDPSession(page);
  if (clearCache) await cdp.send('Network.clearBrowserCache');
  if (cpuSlowdown > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpuSlowdown });
  else await cdp.detach();
  await page.mainFrame().goto(url);
  await page.waitForTimeout(1500 * cpuSlowdown);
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

// The JavaScript a route loads, gzip bytes against the budget of 200 KB; answers whether it is met.
async function reportScripts(program, browser, key, route) {
  const { page, close } = await openPage(browser, { apiKey: key });
  const scripts = new Set();
  page.on('response', (r) => {
    if (r.request().resourceType() === 'script') scripts.add(r.url());
  });
  await page.goto(program.baseUrl + route);
  await page.waitForLoadState('networkidle');
  let total = 0;
  for (const url of scripts) total += await gzipBytes(url);
  await close();
  const ok = total <= 200 * 1024;
  console.log(`${route.padEnd(12)} ${kb(total).padStart(7)} KB in ${scripts.size} files  ${ok ? 'ok' : 'OVER BUDGET'}`);
  return ok;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => (n / 1024).toFixed(1);
const runs = (xs) => `${median(xs).toFixed(0).padStart(5)} ms (runs ${xs.map((r) => r.toFixed(0)).join(' ')})`;

// Median paint of each route in both kinds of cold load; answers the medians of the new tabs.
async function measurePaints(program, browser, apiKey) {
  const medians = {};
  for (const route of ['/healthz', ...routes]) {
    const tab = [];
    const context = [];
    const tabs = await openPage(browser, { apiKey });
    for (let i = 0; i < fcpRuns; i++) {
      const page = await tabs.page.context().newPage();
      tab.push(await firstContentfulPaint(page, program.baseUrl + route, { clearCache: true }));
      await page.close();
      const fresh = await openPage(browser, { apiKey });
      context.push(await firstContentfulPaint(fresh.page, program.baseUrl + route));
      await fresh.close();
    }
    await tabs.close();
    const m = median(tab);
    if (route !== '/healthz') medians[route] = m;
    const verdict = route === '/healthz' ? '' : m < fcpBudget ? '  ok' : '  OVER BUDGET';
    console.log(`${route.padEnd(12)} tab ${runs(tab)}${verdict}`);
    console.log(`${''.padEnd(12)} context ${runs(context)}`);
  }
  return medians;
}

// Tasks of one key, sent in the batch route's largest portions.
async function storeTasks(program, key, count) {
  for (let done = 0; done < count; done += 100) {
    const batch = Array.from({ length: Math.min(100, count - done) }, (_, i) => ({
      provider: 'sora2m', model: 'sora-2', prompt: `压力测试任务 ${done + i + 1}`, duration: 10, aspectRatio: '16:9',
    }));
    await program.api('POST', '/api/tasks/batch', { key, body: batch });
  }
}

const galleryTasks = Number(process.env.BENCH_GALLERY_TASKS || 10000);
const tileBudget = 500;

// `count` finished and downloaded works of `key`, each with a small thumbnail of its own, written
// straight into the database while the server is down; one task sent through the program gives the
// rows their provider and model. The triggers keep the counts and tags; the prompt index needs the
// program's own tokenizer, so it is taken out beforehand and the program builds it anew over every
// row when it starts, as for a database of an earlier version. Answers the ids, newest first.
async function storeGallery(program, key, count) {
  await storeTasks(program, key, 1);
  const data = join(program.dir, 'data');
  const sql = `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${count}),
    w AS (SELECT i, strftime('%Y-%m-%d %H:%M:%S', 'now', '-' || (${count} - i) || ' minutes') || '.000000000+00:00' AS at FROM n)
    INSERT INTO tasks (id, external_task_id, api_key, provider_id, model_id, prompt, duration, aspect_ratio,
      status, progress, video_url, thumbnail_url, download_status, local_video_path, local_thumb_path,
      created_at, updated_at, completed_at, downloaded_at)
    SELECT 'gallery-' || w.i, 'ext-gallery-' || w.i, t.api_key, t.provider_id, t.model_id, '图库压力测试 ' || (w.i + 1),
      t.duration, t.aspect_ratio, 'completed', 100, 'http://127.0.0.1:9/v.mp4', 'http://127.0.0.1:9/t.png', 'completed',
      '${data}/videos/gallery_' || w.i || '.mp4', '${data}/thumbnails/gallery_' || w.i || '.png', w.at, w.at, w.at, w.at
    FROM w, (SELECT * FROM tasks WHERE api_key = '${key}' LIMIT 1) t`;
  await program.restartServer(async () => {
    for (let i = 0; i < count; i++) {
      const shade = [(i * 37) % 200, (i * 59) % 200, (i * 83) % 200];
      await writeFile(join(data, 'thumbnails', `gallery_${i}.png`), png(160, 90, shade));
    }
    const db = join(program.dir, 'data.db');
    execFileSync('sqlite3', [db, `DROP TRIGGER tasks_fts_insert; DROP TRIGGER tasks_fts_delete; DROP TRIGGER tasks_fts_update;
      ${sql}; PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE type = 'table' AND name = 'tasks_fts'`]);
    execFileSync('sqlite3', [db, ['data', 'idx', 'docsize', 'config'].map((t) => `DROP TABLE IF EXISTS tasks_fts_${t};`).join(' ')]);
  });
  return Array.from({ length: count }, (_, i) => `gallery-${count - 1 - i}`);
}

// Marks the moment the first tile's picture is drawn: the frame after it has loaded.
function watchFirstTile() {
  window.__firstTile = null;
  document.addEventListener('load', (e) => {
    if (window.__firstTile !== null || !(e.target instanceof HTMLImageElement)) return;
    if (!e.target.closest('[data-gallery-tile]')) return;
    requestAnimationFrame(() => (window.__firstTile ??= performance.now()));
  }, true);
}

// Time from navigation to the first tile's picture, cold cache, in a new tab of the running
// browser, as the paints are measured.
async function firstTile(context, url) {
  const page = await context.newPage();
  try {
    await page.addInitScript(watchFirstTile);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.clearBrowserCache');
    if (cpuSlowdown > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpuSlowdown });
    else await cdp.detach();
    await page.mainFrame().goto(url);
    await page.waitForFunction(() => window.__firstTile !== null, null, { timeout: 30000, polling: 200 });
    return page.evaluate(() => window.__firstTile);
  } finally {
    await page.close();
  }
}

// Scrolls the gallery from top to bottom with the wheel, as a user would, until the oldest work's
// picture is drawn; answers the long tasks seen on the way, the steps taken and the time it took.
async function scrollGallery(program, browser, key, lastId) {
  const { page, errors, close } = await openPage(browser, { apiKey: key, viewport: desktop });
  try {
    await page.addInitScript(() => {
      window.__longTasks = [];
      new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((e) => e.duration)))
        .observe({ type: 'longtask', buffered: true });
    });
    // How long each page of the list takes the server, the offset growing as the grid scrolls.
    const pages = [];
    page.on('requestfinished', (r) => {
      if (new URL(r.url()).pathname === '/api/tasks') pages.push(r.timing().responseEnd);
    });
    await page.goto(`${program.baseUrl}/gallery`);
    await page.locator('[data-gallery-tile] img').first().waitFor();
    await page.waitForTimeout(1000);
    await page.evaluate(() => (window.__longTasks = []));
    await page.mouse.move(desktop.width / 2, desktop.height / 2);
    const drawn = (id) => {
      const img = document.querySelector(`[data-gallery-tile="${id}"] img`);
      return !!img && img.complete && img.naturalWidth > 0;
    };
    const started = Date.now();
    let steps = 0;
    while (!(await page.evaluate(drawn, lastId))) {
      if (Date.now() - started > 10 * 60 * 1000) throw new Error(`the oldest work was not drawn after ${steps} steps`);
      await page.mouse.wheel(0, 800);
      steps++;
      await page.waitForTimeout(16);
    }
    await page.waitForTimeout(500);
    const longTasks = await page.evaluate(() => window.__longTasks);
    if (errors.length) throw new Error(`the gallery reported errors: ${errors.join('; ')}`);
    return { longTasks, steps, seconds: (Date.now() - started) / 1000, pages };
  } finally {
    await close();
  }
}

// One run of the update stream over the tasks page showing `items`: answers the long tasks seen.
async function streamUpdates(program, browser, key, items) {
  const { page, close } = await openPage(browser, { apiKey: key, viewport: desktop });
  try {
    await page.addInitScript(() => {
      window.__longTasks = [];
      new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((e) => e.duration)))
        .observe({ type: 'longtask', buffered: true });
    });
    // The page's live socket talks to this stand-in, which sends the updates.
    let socket;
    await page.routeWebSocket(/\/ws(\?|$)/, (ws) => { socket = ws; });
    await page.goto(`${program.baseUrl}/tasks?size=${taskCount}`);
    await page.getByText(items[0].prompt, { exact: true }).first().waitFor();
    await page.getByText(items[items.length - 1].prompt, { exact: true }).first().waitFor();
    if (!socket) throw new Error('the tasks page opened no live socket');
    if (!(await page.locator('.decor').count())) throw new Error('the tasks page shows no decoration');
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
    return { sent, shown, longTasks };
  } finally {
    await close();
  }
}

const program = await startProgram({ mockArgs: ['--finish-after-polls', '1000000'], pollIntervalSec: 3600 });
const browser = await launchBrowser();
let failed = false;
try {
  const key = uniqueKey('bench');

  if (parts.has('js')) console.log('== JavaScript per route (gzip), budget 200 KB');
  for (const route of parts.has('js') ? routes : []) failed ||= !(await reportScripts(program, browser, key, route));

  const paints = {};
  if (parts.has('fcp')) {
    console.log(`== First contentful paint, cold cache, median of ${fcpRuns}, budget ${fcpBudget} ms` +
      (cpuSlowdown > 1 ? `, main thread ${cpuSlowdown}× slower` : ''));
    console.log('   tab:     a new tab of the running browser, its HTTP cache emptied first (the budget)');
    console.log('   context: a new browser context, which also starts a renderer process for the page');
    console.log('   (reference: /healthz, a bare text answer of the same server in the same browser)');
    console.log('-- no key stored, empty database');
    paints.empty = await measurePaints(program, browser, undefined);
  }

  // Everything from here on sees what a user of some standing meets: a key and its tasks.
  if (parts.has('fcp') || parts.has('updates')) await storeTasks(program, key, storedTasks);

  if (parts.has('fcp')) {
    console.log(`-- key stored, ${storedTasks} tasks in the database`);
    paints.loaded = await measurePaints(program, browser, key);
    console.log('-- medians of the new tabs (no key / key and tasks)');
    for (const route of routes) {
      const [a, b] = [paints.empty[route], paints.loaded[route]];
      const ok = a < fcpBudget && b < fcpBudget;
      failed ||= !ok;
      console.log(`${route.padEnd(12)} ${a.toFixed(0).padStart(5)} ms ${b.toFixed(0).padStart(5)} ms  ${ok ? 'ok' : 'OVER BUDGET'}`);
    }
  }

  if (parts.has('updates')) {
    console.log(`== Tasks page: ${taskCount} of ${storedTasks} tasks shown, key stored, decoration on, ${updatesPerSecond} live updates/s for ${updateSeconds} s, ${updateRuns} runs; budget: no long task over 50 ms in any run`);
    const { items } = await program.api('GET', `/api/tasks?limit=${taskCount}`, { key });
    for (let run = 1; run <= updateRuns; run++) {
      const { sent, shown, longTasks } = await streamUpdates(program, browser, key, items);
      const worst = longTasks.length ? Math.max(...longTasks) : 0;
      failed ||= worst > 50;
      console.log(`run ${run}: ${sent} updates sent; ${shown} progress lines shown; long tasks: ${longTasks.length}` +
        `${longTasks.length ? ` (${longTasks.map((d) => d.toFixed(0)).join(' ')} ms)` : ''}, longest ${worst.toFixed(0)} ms  ${worst > 50 ? 'OVER BUDGET' : 'ok'}`);
    }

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

  if (parts.has('gallery')) {
    const galleryKey = uniqueKey('gallery');
    const ids = await storeGallery(program, galleryKey, galleryTasks);
    console.log(`== Gallery with ${galleryTasks} finished and downloaded works of one key`);
    console.log('-- JavaScript of the route (gzip), budget 200 KB');
    failed ||= !(await reportScripts(program, browser, galleryKey, '/gallery'));
    console.log(`-- first tile drawn after navigation, cold cache (new tab, HTTP cache emptied), ${fcpRuns} runs, budget ${tileBudget} ms`);
    const tabs = await openPage(browser, { apiKey: galleryKey, viewport: desktop });
    const shown = [];
    for (let i = 0; i < fcpRuns; i++) shown.push(await firstTile(tabs.page.context(), program.baseUrl + '/gallery'));
    await tabs.close();
    const worstShown = Math.max(...shown);
    failed ||= worstShown >= tileBudget;
    console.log(`median ${median(shown).toFixed(0)} ms, worst ${worstShown.toFixed(0)} ms (runs ${shown.map((r) => r.toFixed(0)).join(' ')})  ${worstShown < tileBudget ? 'ok' : 'OVER BUDGET'}`);
    console.log('-- scrolled top to bottom with the wheel until the oldest work is drawn, budget: no long task over 50 ms');
    const { longTasks, steps, seconds, pages } = await scrollGallery(program, browser, galleryKey, ids[ids.length - 1]);
    const worst = longTasks.length ? Math.max(...longTasks) : 0;
    failed ||= worst > 50;
    console.log(`${steps} wheel steps in ${seconds.toFixed(1)} s; long tasks: ${longTasks.length}` +
      `${longTasks.length ? ` (${longTasks.map((d) => d.toFixed(0)).join(' ')} ms)` : ''}, longest ${worst.toFixed(0)} ms  ${worst > 50 ? 'OVER BUDGET' : 'ok'}`);
    console.log(`(for reference: ${pages.length} pages of the list fetched, request to last byte median ` +
      `${median(pages).toFixed(0)} ms, slowest ${Math.max(...pages).toFixed(0)} ms, last ${pages[pages.length - 1].toFixed(0)} ms)`);
  }
} finally {
  await browser.close();
  await program.stop();
}
process.exit(failed ? 1 : 0);
