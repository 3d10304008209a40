import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

// The batch import's columns first, under its template's names, so a report can be imported again.
const HEADER = '\uFEFFprompt,duration,aspectRatio,imageUrl,style,provider,model,' +
  '状态,任务 ID,外部 ID,本地文件,错误,创建时间,完成时间\r\n';

describe('tasks page search, report and estimates', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('a Chinese substring narrows the list, stays in the address, and the report follows it', async () => {
    const key = uniqueKey('search');
    for (const prompt of ['夕阳下的海边小镇', '城市夜景，霓虹闪烁', '海边的城市夜景 "雨后"'])
      await program.submit(key, prompt);
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByText('夕阳下的海边小镇').first().waitFor();

    const box = page.getByRole('searchbox', { name: '搜索提示词' });
    await box.fill('城市夜景');
    await page.waitForURL((url) => url.searchParams.get('q') === '城市夜景');
    await page.getByText('夕阳下的海边小镇').waitFor({ state: 'detached' });
    assert.equal(await page.locator('article[data-task-id]').count(), 2);

    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.hydrated === 'true');
    assert.equal(await box.inputValue(), '城市夜景');
    await page.getByText('城市夜景，霓虹闪烁').first().waitFor();
    assert.equal(await page.locator('article[data-task-id]').count(), 2);

    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('link', { name: '导出 CSV' }).click(),
    ]);
    assert.match(download.suggestedFilename(), /^tasks-\d{8}-\d{6}\.csv$/);
    const bytes = await readFile(await download.path());
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const text = bytes.toString('utf8');
    assert.ok(text.startsWith(HEADER), text.slice(0, 80));
    const rows = text.slice(HEADER.length).trimEnd().split('\r\n');
    assert.equal(rows.length, 2);
    assert.ok(rows.some((r) => r.startsWith('"海边的城市夜景 ""雨后"""')), rows.join('\n'));
    assert.ok(rows.some((r) => r.startsWith('"城市夜景，霓虹闪烁"') || r.startsWith('城市夜景，霓虹闪烁')), rows.join('\n'));

    // A term nothing holds is named; one too long is refused in the server's words.
    await box.fill('不存在的词');
    await page.getByText('没有找到提示词包含“不存在的词”的任务').waitFor();
    await box.fill('长'.repeat(501));
    await page.getByText('搜索关键词过长，最多 500 个字符').waitFor();
    await page.getByRole('button', { name: '清除搜索' }).click();
    await page.waitForURL((url) => !url.searchParams.has('q'));
    await page.getByText('夕阳下的海边小镇').first().waitFor();
    assert.deepEqual(errors, []);
    await close();
  });
});

describe('time estimates', () => {
  // Jobs take about a minute, so that a fresh task is still in flight, with time left,
  // while the pages are looked at.
  let program, browser;
  programAndBrowser({ mockArgs: ['--finish-after-seconds', '60'] },
    (started) => ({ program, browser } = started));

  test('an in-flight task shows the time left once five tasks of its model have finished', async () => {
    const key = uniqueKey('estimate');
    const done = [];
    for (let i = 1; i <= 5; i++)
      done.push((await program.submit(key, `已完成的样本任务 ${i}`)).taskId);
    await waitFor(async () => {
      const all = await Promise.all(done.map((id) => program.task(key, id)));
      return all.every((t) => t.status === 'completed');
    }, { timeoutMs: 150000, what: 'five completed tasks' });
    const estimates = await program.api('GET', '/api/estimates', { key });
    const sora2 = estimates.estimates.find((e) => e.provider === 'sora2m' && e.model === 'sora-2');
    assert.equal(sora2.samples, 5);
    assert.ok(sora2.medianSeconds > 0);

    await program.submit(key, '城市夜景延时摄影，车流如织');
    for (const [name, viewport] of [['wide', desktop], ['narrow', phone]]) {
      for (const colorScheme of ['dark', 'light']) {
        const { page, errors, close } = await openPage(browser, { apiKey: key, viewport, colorScheme, theme: colorScheme });
        await page.goto(program.baseUrl + '/tasks?q=' + encodeURIComponent('夜景'));
        await page.getByTestId('estimate').first().waitFor({ timeout: 20000 });
        // The card may still be skipped by content-visibility, where innerText reads empty.
        assert.match(await page.getByTestId('estimate').first().textContent(), /^(预计还需 (约 1 分钟|不到 1 分钟)|即将完成)$/);
        await screenshot(page, `tasks-estimate-${name}-${colorScheme}`);
        assert.deepEqual(errors, []);
        await close();
      }
    }
  });
});
