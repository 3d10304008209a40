import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

// reelvane-server --demo in a folder with no keys: the bundled mock gateway does the work.
describe('demo mode', () => {
  let program, browser;
  programAndBrowser({ demo: true }, (started) => ({ program, browser } = started));

  test('a video task sent from the create page completes, and every page shows the badge', async () => {
    const key = uniqueKey('demo');
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    for (const route of ['/', '/batch', '/tasks', '/preferences', '/create']) {
      await page.goto(program.baseUrl + route);
      await page.getByTestId('demo-badge').filter({ visible: true }).first().waitFor();
    }
    await page.locator('form[data-initialised="true"]').waitFor();
    await page.getByLabel('提示词 *').fill('海边的灯塔，黄昏');
    await page.getByRole('button', { name: '提交任务' }).click();
    await page.getByText('任务提交成功', { exact: true }).waitFor();
    await page.waitForURL(/\/tasks$/);
    await page.getByText('已完成', { exact: true }).filter({ visible: true }).first().waitFor({ timeout: 40000 });
    const [task] = (await program.api('GET', '/api/tasks', { key })).items;
    await waitFor(async () => (await program.task(key, task.id)).downloadStatus === 'completed',
      { timeoutMs: 40000, what: 'the download' });
    assert.deepEqual(errors, []);
    await close();

    const config = await readFile(join(program.dir, 'config.yaml'), 'utf8');
    assert.doesNotMatch(config, /127\.0\.0\.1/);
  });

  test('the settings page says demo mode instead of flagging the missing gateway keys', async () => {
    const { page, errors, close } = await openPage(browser, { viewport: phone, apiKey: uniqueKey('demo-settings') });
    await page.goto(program.baseUrl + '/preferences');
    const form = page.getByTestId('settings-form');
    await form.getByTestId('keys-demo').waitFor();
    await form.getByText('正在使用内置模拟网关，不会调用真实服务。', { exact: false }).waitFor();
    assert.equal(await form.getByText('未配置', { exact: true }).count(), 0);
    await page.waitForTimeout(700); // let the entrance animations settle
    await screenshot(page, 'settings-demo-390x844-dark');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the badge looks finished wide and narrow, dark and light', async () => {
    for (const [name, viewport] of [['wide', desktop], ['narrow', phone]]) {
      for (const theme of ['dark', 'light']) {
        const { page, errors, close } = await openPage(browser, { viewport, theme, apiKey: uniqueKey('shot') });
        await page.goto(program.baseUrl + '/');
        const badge = page.getByTestId('demo-badge');
        await badge.waitFor();
        assert.equal(await badge.textContent(), '演示模式');
        const box = await badge.boundingBox();
        assert.ok(box && box.x >= 0 && box.x + box.width <= viewport.width, `${name}: inside the bar`);
        await screenshot(page, `demo-${name}-${theme}`);
        assert.deepEqual(errors, []);
        await close();
      }
    }
  });
});
