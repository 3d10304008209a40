// Budgets of the batch page, measured against a running reelvane-server: its JavaScript (gzip
// bytes) at load and after a CSV import, the time a CSV of 1,000 rows takes to import and show,
// long tasks while that table scrolls, the refusal of a CSV of 50,000 rows, and the number of
// batch requests a table of 100 rows sends. Prints the figures; exits non-zero over a budget.
import { request } from 'node:http';
import { cpus, loadavg } from 'node:os';
import { launchBrowser, openPage, uniqueKey } from '../lib/browser.mjs';
import { startProgram } from '../lib/program.mjs';

function gzipBytes(url) {
  return new Promise((resolve, reject) => {
    request(url, { headers: { 'Accept-Encoding': 'gzip' } }, (res) => {
      let n = 0;
      res.on('data', (d) => (n += d.length));
      res.on('end', () => resolve(n));
    }).on('error', reject).end();
  });
}

const kb = (n) => (n / 1024).toFixed(1);
const csv = (rows) => ['prompt,duration,aspectRatio,imageUrl,style',
  ...Array.from({ length: rows }, (_, i) => `"第 ${i + 1} 条：城市夜景, 霓虹灯闪烁",${i % 2 ? 15 : 10},16:9,,anime`)].join('\n');

// Hands a CSV to the page's file input from inside the page and answers the milliseconds until
// `done` text is on screen and painted. The file is built and the long tasks are cleared first, so
// the tasks counted afterwards are the page's own, not the hand-over of megabytes of text.
async function importInPage(page, text, done) {
  await page.evaluate((text) => {
    window.__benchFile = new File([text], 'bench.csv', { type: 'text/csv' });
  }, text);
  await page.waitForTimeout(200);
  await page.evaluate(() => (window.__longTasks = []));
  return page.evaluate(async (done) => {
    const input = document.querySelector('input[type=file][accept=".csv,text/csv"]');
    const files = new DataTransfer();
    files.items.add(window.__benchFile);
    const t0 = performance.now();
    input.files = files.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    while (!document.body.innerText.includes(done)) await frame();
    await frame();
    return performance.now() - t0;
  }, done);
}

const program = await startProgram({ mockArgs: ['--finish-after-polls', '1000000'], pollIntervalSec: 3600 });
const browser = await launchBrowser();
let failed = false;
const verdict = (ok) => {
  failed ||= !ok;
  return ok ? 'ok' : 'OVER BUDGET';
};
try {
  const key = uniqueKey('batch-bench');
  const { page, close } = await openPage(browser, { apiKey: key });
  await page.addInitScript(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((e) => e.duration)))
      .observe({ type: 'longtask', buffered: true });
  });
  const scripts = new Map();
  page.on('response', (r) => {
    if (r.request().resourceType() === 'script' && !scripts.has(r.url())) scripts.set(r.url(), scripts.size);
  });
  await page.goto(program.baseUrl + '/batch');
  await page.waitForLoadState('networkidle');
  let atLoad = 0;
  for (const url of scripts.keys()) atLoad += await gzipBytes(url);
  const loadCount = scripts.size;
  console.log(`== /batch JavaScript at load (gzip), budget 200 KB: ${kb(atLoad)} KB in ${loadCount} files  ${verdict(atLoad <= 200 * 1024)}`);

  console.log(`   machine load average: ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores`);
  // Each pass imports 1,000 rows into an empty table and scrolls it. The second pass hides the
  // page's background decoration (animated blurred glows and particles), which repaints the
  // whole window every frame, to show what the table itself costs.
  for (const pass of ['page as is', 'background decoration hidden']) {
    if (pass !== 'page as is') {
      await page.getByRole('button', { name: '清空', exact: true }).click();
      await page.addStyleTag({ content: '.decor { display: none !important; }' });
      await page.waitForTimeout(500);
    }
    const before = scripts.size;
    const ms = await importInPage(page, csv(1000), '任务列表 (1000)');
    const importLong = await page.evaluate(() => window.__longTasks);
    console.log(`== [${pass}] CSV of 1,000 rows imported and shown, budget < 1000 ms: ${ms.toFixed(0)} ms (longest task ${Math.max(0, ...importLong).toFixed(0)} ms)  ${verdict(ms < 1000)}`);
    if (scripts.size > before) {
      let later = 0;
      for (const [url, i] of scripts) if (i >= before) later += await gzipBytes(url);
      console.log(`   loaded by the first CSV import: ${kb(later)} KB gzip in ${scripts.size - before} file(s)`);
    }
    const drawn = await page.locator('[data-testid=batch-table] tbody tr[data-row-id]').count();
    console.log(`   table rows in the document: ${drawn} of 1000`);

    await page.waitForTimeout(500);
    await page.evaluate(() => (window.__longTasks = []));
    const { frames, elapsed } = await page.evaluate(async () => {
      const box = document.querySelector('[data-testid=batch-table]');
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const t0 = performance.now();
      let frames = 0;
      for (let top = 0; top < box.scrollHeight; top += 120, frames++) {
        box.scrollTop = top;
        await frame();
      }
      for (const top of [0, box.scrollHeight, box.scrollHeight / 2, 0]) {
        box.scrollTop = top;
        await frame();
        frames++;
      }
      return { frames, elapsed: performance.now() - t0 };
    });
    await page.waitForTimeout(300);
    const longTasks = await page.evaluate(() => window.__longTasks);
    const worst = longTasks.length ? Math.max(...longTasks) : 0;
    console.log(`== [${pass}] scrolling the table top to bottom, ${frames} frames in ${elapsed.toFixed(0)} ms, budget no long task over 50 ms: ${longTasks.length} long tasks, longest ${worst.toFixed(0)} ms  ${verdict(worst <= 50)}`);
  }

  const refusedMs = await importInPage(page, csv(50000), '一次最多导入 5000 行');
  const refusedLong = await page.evaluate(() => window.__longTasks);
  console.log(`== CSV of 50,000 rows refused with a toast after ${refusedMs.toFixed(0)} ms; longest task ${Math.max(0, ...refusedLong).toFixed(0)} ms; table still 1000 rows: ${await page.getByText('任务列表 (1000)').count() === 1}`);
  await close();

  const second = await openPage(browser, { apiKey: key });
  let batchCalls = 0;
  second.page.on('request', (r) => r.url().endsWith('/api/tasks/batch') && batchCalls++);
  await second.page.goto(program.baseUrl + '/batch');
  await second.page.getByText('默认参数', { exact: true }).waitFor();
  await importInPage(second.page, csv(100), '任务列表 (100)');
  const t0 = Date.now();
  await second.page.getByRole('button', { name: '批量提交 (100)' }).click();
  await second.page.getByText('成功 100 个，失败 0 个').waitFor({ timeout: 120000 });
  console.log(`== a table of 100 rows, budget one request: ${batchCalls} batch request(s), answered in ${Date.now() - t0} ms  ${verdict(batchCalls === 1)}`);
  await second.close();
} finally {
  await browser.close();
  await program.stop();
}
process.exit(failed ? 1 : 0);
