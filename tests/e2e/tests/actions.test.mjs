import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { openPage, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

describe('re-poll: a task that stays in processing', () => {
  // Jobs never finish and the program waits a minute between polls, so only a poll by hand
  // moves the count.
  let program, browser;
  programAndBrowser({ mockArgs: ['--finish-after-polls', '1000'], pollIntervalSec: 60 },
    (started) => ({ program, browser } = started));

  test('触发轮询 polls the task once more', async () => {
    const key = uniqueKey('poll');
    const { taskId } = await program.submit(key, '一直在处理中的任务');
    const first = await waitFor(async () => {
      const t = await program.task(key, taskId);
      return t.status === 'processing' && t;
    }, { what: 'the first poll' });

    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByText('一直在处理中的任务').first().waitFor();
    await page.getByText('处理中', { exact: true }).filter({ visible: true }).first().waitFor();
    await page.getByRole('button', { name: '触发轮询' }).first().click();
    await waitFor(async () => (await program.task(key, taskId)).pollCount > first.pollCount,
      { what: 'a poll from the list' });

    await page.goto(`${program.baseUrl}/tasks?id=${taskId}`);
    await page.getByText('任务详情', { exact: true }).waitFor();
    const before = (await program.task(key, taskId)).pollCount;
    await page.getByRole('button', { name: '触发轮询' }).click();
    await page.getByText('已触发轮询', { exact: true }).waitFor();
    await waitFor(async () => (await program.task(key, taskId)).pollCount > before,
      { what: 'a poll from the detail view' });
    assert.deepEqual(errors, []);
    await close();
  });
});

describe('re-download: the media host refuses', () => {
  let program, browser;
  programAndBrowser({ mockArgs: ['--fail', 'media:reject=403'] },
    (started) => ({ program, browser } = started));

  const mediaRequests = () => program.mockLog.filter((l) => / \/media\//.test(l)).length;

  test('下载视频 and 下载到本地 start the download again', async () => {
    const key = uniqueKey('download');
    const { taskId } = await program.submit(key, '下载失败的视频');
    await waitFor(async () => (await program.task(key, taskId)).downloadStatus === 'failed',
      { timeoutMs: 60000, what: 'a failed download' });

    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByText('下载失败的视频').first().waitFor();
    let seen = mediaRequests();
    await page.getByRole('button', { name: '下载视频' }).first().click();
    await waitFor(() => mediaRequests() > seen, { what: 'a download from the list' });

    await waitFor(async () => (await program.task(key, taskId)).downloadStatus === 'failed',
      { what: 'the second failure' });
    await page.goto(`${program.baseUrl}/tasks?id=${taskId}`);
    seen = mediaRequests();
    await page.getByRole('button', { name: '下载到本地' }).click();
    await page.getByText('已触发下载', { exact: true }).waitFor();
    await waitFor(() => mediaRequests() > seen, { what: 'a download from the detail view' });
    assert.deepEqual(errors, []);
    await close();
  });
});

describe('cancel and retry: a processing task is stopped, then sent again and finishes', () => {
  // A job finishes on its second query, but not before 20 s: long enough to catch it running.
  let program, browser;
  programAndBrowser({ mockArgs: ['--finish-after-polls', '2', '--finish-after-seconds', '20'], pollIntervalSec: 1 },
    (started) => ({ program, browser } = started));

  test('取消任务 asks first and cancels; 重试 sends it again until it completes', async () => {
    const key = uniqueKey('cancel');
    const { taskId } = await program.submit(key, '先取消再重试的任务');
    await waitFor(async () => (await program.task(key, taskId)).status === 'processing',
      { what: 'the first poll' });

    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByText('处理中', { exact: true }).filter({ visible: true }).first().waitFor();
    assert.equal(await page.getByRole('button', { name: '重试' }).count(), 0);
    await page.getByRole('button', { name: '取消任务' }).click();
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('确认取消任务？').waitFor();
    assert.equal((await program.task(key, taskId)).status, 'processing');
    await dialog.getByRole('button', { name: '确认取消' }).click();
    await page.getByText('任务已取消', { exact: true }).waitFor();
    await page.getByText('已取消', { exact: true }).filter({ visible: true }).first().waitFor();
    assert.equal((await program.task(key, taskId)).status, 'cancelled');
    assert.equal(await page.getByRole('button', { name: '取消任务' }).count(), 0);

    // A cancelled task cannot be cancelled again: the server's reason is shown.
    const again = await fetch(`${program.baseUrl}/api/tasks/${taskId}/cancel`, { method: 'POST', headers: { 'X-API-Key': key } });
    assert.equal(again.status, 409);

    await page.goto(`${program.baseUrl}/tasks?id=${taskId}`);
    await page.getByText('任务详情', { exact: true }).waitFor();
    await page.getByRole('button', { name: '重试' }).click();
    await page.getByText('已重新提交任务', { exact: true }).waitFor();
    await waitFor(async () => (await program.task(key, taskId)).status === 'completed',
      { what: 'the retried task to complete', timeoutMs: 60000 });
    // The detail view reads the task again every 5 s while it runs.
    await page.getByText('已完成', { exact: true }).filter({ visible: true }).first().waitFor({ timeout: 15000 });
    assert.equal(await page.getByRole('button', { name: '重试' }).count(), 0);
    assert.deepEqual(errors, []);
    await close();
  });
});
