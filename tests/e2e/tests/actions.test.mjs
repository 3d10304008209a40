import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage, uniqueKey } from '../lib/browser.mjs';
import { startProgram, waitFor } from '../lib/program.mjs';

describe('re-poll: a task that stays in processing', () => {
  let program, browser;
  before(async () => {
    // Jobs never finish and the program waits a minute between polls, so only a poll by hand
    // moves the count.
    program = await startProgram({ mockArgs: ['--finish-after-polls', '1000'], pollIntervalSec: 60 });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await program?.stop();
  });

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
  before(async () => {
    program = await startProgram({ mockArgs: ['--fail', 'media:reject=403'] });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await program?.stop();
  });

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
