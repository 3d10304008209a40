import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

describe('a program that stops and starts again', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('is shown as unreachable at once, apart from the key, and the pages recover after the restart', async () => {
    const key = uniqueKey('restart');
    const wide = await openPage(browser, { apiKey: key });
    const narrow = await openPage(browser, { apiKey: key, viewport: phone, colorScheme: 'light', theme: 'light' });
    const { page, errors } = wide;
    const socket = page.waitForEvent('websocket');
    await page.goto(program.baseUrl + '/create');
    await socket;
    await narrow.page.goto(program.baseUrl + '/');
    for (const p of [page, narrow.page]) await p.getByRole('button', { name: 'API Key', exact: true }).waitFor();
    await page.getByRole('button', { name: '已连接' }).waitFor();
    await page.getByLabel('提示词 *').fill('山谷里的晨雾慢慢散开');

    let reopened;
    await program.restartServer(async () => {
      const started = Date.now();
      const banner = page.getByTestId('reachability-banner');
      await banner.getByText('无法连接到程序，正在重试…').waitFor({ timeout: 8000 });
      // The live socket's close tells at once; the 30 s connection test is not waited for.
      assert.ok(Date.now() - started < 8000);
      await banner.getByText(/\d+ 秒后重试|正在检查…/).waitFor();
      await page.getByRole('button', { name: '无法连接' }).waitFor();
      assert.equal(await page.getByRole('button', { name: '已连接' }).count(), 0);

      // A submission says what is wrong in words.
      await page.getByRole('button', { name: '提交任务' }).click();
      await page.getByText('无法连接到程序，请确认它正在运行后重试').waitFor();
      assert.equal(await page.getByText('Failed to fetch').count(), 0);
      await screenshot(page, 'unreachable-create-1280x800-dark');

      // The dashboard does not take it for a missing key.
      await narrow.page.getByTestId('reachability-banner').waitFor({ timeout: 15000 });
      await narrow.page.getByText('请设置 API Key').waitFor({ state: 'hidden' });
      assert.equal(await narrow.page.getByText('请先设置 API Key 以查看您的任务统计').count(), 0);
      await screenshot(narrow.page, 'unreachable-dashboard-390x844-light');
      reopened = page.waitForEvent('websocket', { timeout: 20000 });
    });

    // Back: the banner goes, the indicator and the live updates return without a reload.
    await page.getByTestId('reachability-banner').waitFor({ state: 'hidden', timeout: 15000 });
    await page.getByRole('button', { name: '已连接' }).waitFor({ timeout: 10000 });
    await reopened;
    await narrow.page.getByTestId('reachability-banner').waitFor({ state: 'hidden', timeout: 15000 });
    await page.getByRole('button', { name: '提交任务' }).click();
    await page.getByText('任务提交成功', { exact: true }).waitFor();
    await page.waitForURL(/\/tasks$/);
    // Completed by the mock after two polls, and told to the page over the new live socket.
    await page.getByText('已完成', { exact: true }).filter({ visible: true }).first().waitFor({ timeout: 30000 });
    assert.deepEqual(errors.filter((e) => !/WebSocket|ERR_CONNECTION_REFUSED|Failed to fetch/.test(e)), []);
    await wide.close();
    await narrow.close();
  });
});
