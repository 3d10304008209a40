import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const toast = (page, text) => page.locator('[data-sonner-toast]').getByText(text, { exact: true }).first();
const card = (page, prompt) => page.locator('article', { hasText: prompt });
const row = (prompt, extra = {}) => ({ provider: 'sora2m', model: 'sora-2', prompt, duration: 10, aspectRatio: '16:9', ...extra });

describe('the queue on the pages', () => {
  let program, browser;
  // The Z channel refuses every submission, so its tasks fail as soon as they are sent.
  programAndBrowser({ mockArgs: ['--fail', 'z:reject=400'] }, (started) => ({ program, browser } = started));

  // The pause is the program's, not a key's: every test leaves the queue running.
  const pause = (key, provider) => program.api('POST', '/api/queue/pause', { key, body: provider && { provider } });
  const resume = (key, provider) => program.api('POST', '/api/queue/resume', { key, body: provider && { provider } });
  const queue = (key, rows) => program.api('POST', '/api/queue', { key, body: rows });
  const tasksOf = async (key) => (await program.api('GET', '/api/tasks?limit=100', { key })).items ?? [];
  const byPrompt = async (key) => Object.fromEntries((await tasksOf(key)).map((t) => [t.prompt, t]));
  const failedTasks = async (key, rows) => {
    await queue(key, rows);
    await waitFor(async () => (await tasksOf(key)).filter((t) => t.status === 'failed').length === rows.length,
      { what: 'the refused tasks failed' });
  };

  test('the queue bar: counts, pause for all and for one channel, moves, and the dashboard notice', async () => {
    const key = uniqueKey('bar');
    await pause(key);
    try {
      await queue(key, [row('队列第一条：晨光'), row('队列第二条：正午'), row('队列第三条：黄昏')]);
      const { page, errors, close } = await openPage(browser, { apiKey: key });
      await page.goto(program.baseUrl + '/tasks');
      const bar = page.getByTestId('queue-bar');
      await bar.getByTestId('queue-queued').getByText('3', { exact: true }).waitFor();
      await bar.getByText('已暂停', { exact: true }).waitFor();
      assert.equal(await card(page, '第三条').getByTestId('queue-position').textContent(), '队列第 3 位');
      assert.equal(await card(page, '第三条').locator('[data-status]').textContent(), '排队中');

      await card(page, '第三条').getByRole('button', { name: '移到最前' }).click();
      await toast(page, '已移到队列最前').waitFor();
      await card(page, '第三条').getByTestId('queue-position').getByText('队列第 1 位').waitFor();
      await card(page, '第一条').getByTestId('queue-position').getByText('队列第 2 位').waitFor();
      const tasks = await byPrompt(key);
      assert.deepEqual(['队列第三条：黄昏', '队列第一条：晨光', '队列第二条：正午'].map((p) => tasks[p].queuePosition), [1, 2, 3]);
      assert.ok(await card(page, '第三条').getByRole('button', { name: '移到最前' }).isDisabled());

      // The filter knows the status too.
      await page.getByLabel('状态筛选').selectOption('queued');
      await page.waitForURL(/status=queued/);
      assert.equal(await page.locator('article').count(), 3);
      await page.getByLabel('状态筛选').selectOption('all');

      const dash = await openPage(browser, { apiKey: key });
      await dash.page.goto(program.baseUrl + '/');
      await dash.page.getByTestId('queue-paused-notice').getByText('队列已暂停', { exact: true }).waitFor();
      await dash.page.getByText('排队中', { exact: true }).first().waitFor();
      assert.deepEqual(dash.errors, []);
      await dash.close();

      // One channel paused on its own keeps its tasks back once the whole queue runs again.
      await bar.getByRole('button', { name: '按渠道暂停或继续' }).click();
      await page.getByRole('button', { name: '暂停 Sora 2.0 (M渠道)' }).click();
      await bar.getByText('已暂停：Sora 2.0 (M渠道)', { exact: true }).waitFor();
      assert.deepEqual((await program.api('GET', '/api/queue', { key })).pausedProviders, ['sora2m']);
      await bar.getByRole('button', { name: '继续', exact: true }).click();
      await toast(page, '队列已继续').waitFor();
      await bar.getByRole('button', { name: '暂停队列' }).waitFor();
      await page.waitForTimeout(1500);
      assert.ok((await tasksOf(key)).every((t) => t.status === 'queued'), 'the paused channel sends nothing');

      await bar.getByRole('button', { name: '按渠道暂停或继续' }).click();
      await page.getByRole('button', { name: '继续 Sora 2.0 (M渠道)' }).click();
      await waitFor(async () => (await tasksOf(key)).every((t) => t.status !== 'queued'), { what: 'the queue sent' });
      // Nothing waits, nothing is held, nothing failed: the bar goes.
      await bar.waitFor({ state: 'detached', timeout: 20000 });
      assert.deepEqual(errors, []);
      await close();
    } finally {
      await resume(key, 'sora2m');
      await resume(key);
    }
  });

  test("a queued task's edit: the create form's fields and rule, then the program's refusal once it has left the queue", async () => {
    const key = uniqueKey('edit');
    await pause(key);
    try {
      await queue(key, [row('要修改的任务：海边', { style: 'comic' })]);
      const { page, errors, close } = await openPage(browser, { apiKey: key });
      await page.goto(program.baseUrl + '/tasks');
      await card(page, '要修改的任务').getByRole('button', { name: '编辑' }).click();
      const dialog = page.getByTestId('edit-task-dialog');
      const prompt = dialog.getByLabel('提示词 *');
      assert.equal(await prompt.inputValue(), '要修改的任务：海边');
      assert.equal(await dialog.getByLabel('视频风格').inputValue(), 'comic');

      await prompt.fill('');
      await dialog.getByRole('button', { name: '保存修改' }).click();
      await dialog.getByText('请输入提示词', { exact: true }).waitFor();
      await prompt.fill('修改后的任务：山谷');
      await dialog.getByLabel('视频时长').selectOption('15');
      await dialog.getByRole('button', { name: '保存修改' }).click();
      await toast(page, '已保存修改').waitFor();
      await dialog.waitFor({ state: 'detached' });
      await card(page, '修改后的任务').waitFor();
      const [edited] = await tasksOf(key);
      assert.deepEqual([edited.prompt, edited.duration, edited.style, edited.status], ['修改后的任务：山谷', 15, 'comic', 'queued']);

      // The task leaves the queue while the dialog is open: saving says why and keeps the edit.
      await card(page, '修改后的任务').getByRole('button', { name: '编辑' }).click();
      await dialog.getByLabel('提示词 *').fill('来不及的修改');
      await program.api('POST', `/api/tasks/${edited.id}/cancel`, { key });
      await dialog.getByRole('button', { name: '保存修改' }).click();
      await dialog.getByRole('alert').getByText(/只能修改排队中的任务/).waitFor();
      assert.equal(await dialog.getByLabel('提示词 *').inputValue(), '来不及的修改');
      assert.equal((await program.task(key, edited.id)).prompt, '修改后的任务：山谷');
      assert.deepEqual(errors.filter((e) => !e.includes('409')), []);
      await close();
    } finally {
      await resume(key);
    }
  });

  test('retry all failed asks first, naming the count, and queues them again', async () => {
    const key = uniqueKey('retry');
    await failedTasks(key, [row('Z渠道被拒的任务一', { provider: 'sora2z', model: 'sora-2-all' }), row('Z渠道被拒的任务二', { provider: 'sora2z', model: 'sora-2-all' })]);
    const retries = [];
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    page.on('request', (r) => r.url().endsWith('/api/tasks/retry-failed') && retries.push(r.url()));
    await page.goto(program.baseUrl + '/tasks');
    const bar = page.getByTestId('queue-bar');
    await bar.getByRole('button', { name: '重试全部失败' }).click();
    const question = page.getByRole('alertdialog');
    await question.getByText('将把 2 个失败的任务按原参数重新加入队列。', { exact: true }).waitFor();
    await question.getByRole('button', { name: '取消' }).click();
    assert.equal(retries.length, 0);

    await bar.getByRole('button', { name: '重试全部失败' }).click();
    await question.getByRole('button', { name: '重试 2 个任务' }).click();
    await toast(page, '已将 2 个失败任务重新加入队列').waitFor();
    assert.equal(retries.length, 1);
    // Sent again, and refused again by the channel.
    await waitFor(async () => (await tasksOf(key)).every((t) => t.status === 'failed' && t.pollCount === 0), { what: 'the second attempt' });
    assert.deepEqual(errors, []);
    await close();
  });

  test('加入队列 on the create page queues the form and the list shows it queued', async () => {
    const key = uniqueKey('create');
    await pause(key);
    try {
      const { page, errors, close } = await openPage(browser, { apiKey: key });
      await page.goto(program.baseUrl + '/create');
      await page.locator('form[data-initialised="true"]').waitFor();
      await page.getByLabel('提示词 *').fill('从创建页加入队列的任务');
      await page.getByRole('button', { name: '加入队列' }).click();
      await toast(page, '已加入队列 1 个任务').waitFor();
      await page.waitForURL(/\/tasks$/);
      await card(page, '从创建页加入队列的任务').locator('[data-status="queued"]').waitFor();
      const [task] = await tasksOf(key);
      assert.equal(task.status, 'queued');
      assert.deepEqual(errors, []);
      await close();
    } finally {
      await resume(key);
    }
  });

  test('screenshots: the queue bar, queued cards, the edit dialog and its error, the dashboard notice', async () => {
    for (const [name, viewport, colorScheme] of [
      ['wide-dark', desktop, 'dark'], ['wide-light', desktop, 'light'],
      ['narrow-dark', phone, 'dark'], ['narrow-light', phone, 'light'],
    ]) {
      const key = uniqueKey('shot');
      await failedTasks(key, [row('Z渠道被拒绝的城市夜景', { provider: 'sora2z', model: 'sora-2-all' })]);
      await pause(key);
      try {
        const rows = ['一只可爱的小猫在阳光下玩耍，毛发在微风中轻轻摆动，镜头缓缓推近', '夕阳下的海边沙滩海浪轻轻拍打着岸边', '雪山下的湖泊，晨雾缓缓散开'];
        const { results } = await queue(key, rows.map((p, i) => row(p, { style: i === 1 ? 'comic' : undefined })));
        const { page, errors, close } = await openPage(browser, { apiKey: key, viewport, colorScheme, theme: colorScheme });
        await page.goto(program.baseUrl + '/tasks');
        await page.getByTestId('queue-bar').getByRole('button', { name: '重试全部失败' }).waitFor();
        await card(page, '雪山下的湖泊').getByTestId('queue-position').waitFor();
        await screenshot(page, `tasks-queue-${name}`);

        await card(page, '夕阳下的海边').getByRole('button', { name: '编辑' }).click();
        const dialog = page.getByTestId('edit-task-dialog');
        await dialog.getByLabel('提示词 *').waitFor();
        await page.waitForTimeout(400);
        await screenshot(page, `tasks-edit-dialog-${name}`);
        await dialog.getByLabel('提示词 *').fill('夕阳下的海边沙滩，海浪轻轻拍打着岸边，远处有归航的渔船');
        await program.api('POST', `/api/tasks/${results[1].taskId}/cancel`, { key });
        await dialog.getByRole('button', { name: '保存修改' }).click();
        await dialog.getByRole('alert').waitFor();
        // The error is shown where the buttons are, in view without scrolling.
        const box = await dialog.getByRole('alert').boundingBox();
        assert.ok(box && box.y + box.height <= viewport.height, `${name}: ${JSON.stringify(box)}`);
        await screenshot(page, `tasks-edit-error-${name}`);
        await page.keyboard.press('Escape');

        await page.goto(program.baseUrl + '/');
        await page.getByTestId('queue-paused-notice').waitFor();
        await page.waitForTimeout(1500); // the cards fade in
        await screenshot(page, `dashboard-queue-paused-${name}`);
        assert.deepEqual(errors.filter((e) => !e.includes('409')), []);
        await close();
      } finally {
        await resume(key);
      }
    }
  });
});
