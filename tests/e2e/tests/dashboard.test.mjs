import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { openPage, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

// The value shown on the statistics card titled `title`: the innermost block holding the title and
// a number.
async function cardValue(page, title) {
  const card = page.locator('div')
    .filter({ has: page.getByText(title, { exact: true }) })
    .filter({ hasText: /\d/ })
    .last();
  const text = await card.innerText();
  return Number(text.replace(title, '').match(/\d+/)[0]);
}

describe('dashboard', () => {
  // Z-channel jobs fail, M-channel jobs finish and download.
  let program, browser;
  programAndBrowser({ mockArgs: ['--fail', 'z:job-fails'] },
    (started) => ({ program, browser } = started));

  test('asks for a key while none is stored', async () => {
    const { page, errors, close } = await openPage(browser);
    await page.goto(program.baseUrl + '/');
    await page.getByText('请设置 API Key', { exact: true }).waitFor();
    await page.getByText('暂无数据', { exact: true }).waitFor();
    assert.deepEqual(errors, []);
    await close();
  });

  test('shows the six figures and both rates of the key', async () => {
    const key = uniqueKey('dash');
    for (const prompt of ['第一条视频', '第二条视频'])
      await program.submit(key, prompt);
    await program.submit(key, '会失败的视频', { provider: 'sora2z', model: 'sora-2-all' });
    const { taskId: cancelledId } = await program.submit(key, '被取消的视频');
    await program.api('POST', `/api/tasks/${cancelledId}/cancel`, { key });
    // Another key's task is not counted.
    await program.submit(uniqueKey('other'), '别人的视频');
    await waitFor(async () => {
      const s = await program.api('GET', '/api/stats', { key });
      return s.completed === 2 && s.failed === 1 && s.downloaded === 2;
    }, { timeoutMs: 60000, what: 'two finished and downloaded tasks and one failed' });

    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/');
    await page.getByText('任务统计', { exact: true }).waitFor();
    await page.getByText('总任务数', { exact: true }).waitFor();
    // The cancelled count is read as the server gives it; a server without the member means 0.
    const { cancelled = 0 } = await program.api('GET', '/api/stats', { key });
    const expected = { '总任务数': 4, '等待/处理中': 0, '已完成': 2, '失败': 1, '已下载': 2, '已取消': cancelled };
    for (const [title, value] of Object.entries(expected))
      assert.equal(await cardValue(page, title), value, title);
    // 2 of 4 completed: 50 %; 2 of 2 downloaded: 100 %.
    await page.getByText(/2\s*\/\s*4\s*个任务已完成/).waitFor();
    await page.getByText(/2\s*\/\s*2\s*个视频已下载到本地/).waitFor();
    await page.getByText('50%', { exact: true }).waitFor();
    await page.getByText('100%', { exact: true }).waitFor();
    assert.deepEqual(errors, []);
    await close();
  });
});
