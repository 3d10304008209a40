import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, shotsDir, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const titles = {
  '/': '视频生成管理平台',
  '/create': '视频生成管理平台',
  '/batch': '批量创建 | 视频生成管理平台',
  '/tasks': '任务列表 | 视频生成管理平台',
};
const notFoundTitle = '404: This page could not be found.';

describe('page shell', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('every route has its document title and no console errors', async () => {
    const { page, errors, close } = await openPage(browser, { apiKey: uniqueKey('titles') });
    for (const [route, title] of Object.entries(titles)) {
      const res = await page.goto(program.baseUrl + route);
      assert.equal(res.status(), 200, route);
      await page.waitForLoadState('networkidle');
      assert.equal(await page.title(), title, route);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('an unknown path shows the not-found page with status 404', async () => {
    const { page, errors, close } = await openPage(browser);
    const res = await page.goto(`${program.baseUrl}/no/such/page`);
    assert.equal(res.status(), 404);
    assert.equal(await page.title(), notFoundTitle);
    await page.getByText('This page could not be found.').first().waitFor();
    await page.getByText('404', { exact: true }).first().waitFor();
    assert.deepEqual(errors, []);
    await close();
  });

  test('the API key is set through the dialog and stored', async () => {
    const { page, errors, close } = await openPage(browser);
    await page.goto(program.baseUrl + '/');
    await page.getByRole('button', { name: '设置 API Key' }).first().click();
    const dialog = page.getByRole('dialog', { name: 'API Key 设置' });
    await dialog.waitFor();
    const key = uniqueKey('dialog');
    await dialog.getByPlaceholder('请输入 API Key').fill(key);
    await dialog.getByRole('button', { name: '保存并连接' }).click();
    await page.getByText('API Key 已保存，连接成功').waitFor();
    await dialog.waitFor({ state: 'hidden' });
    const stored = await page.evaluate(() => localStorage.getItem('reelvane-auth'));
    assert.deepEqual(JSON.parse(stored), { state: { apiKey: key }, version: 0 });
    await page.getByRole('button', { name: '已连接' }).first().waitFor();
    assert.deepEqual(errors, []);
    await close();
  });

  // Each title names what the next press leads to; on a light system light moves on to a system
  // look that is light as well, so that step is titled by the system.
  const themeRuns = [
    ['a light system, dark stored', 'light', 'dark', [
      ['切换到浅色模式', /\bdark\b/, 'dark'],
      ['跟随系统', /\blight\b/, 'light'],
      ['跟随系统', /\blight\b/, 'system'],
      ['切换到浅色模式', /\bdark\b/, 'dark'],
    ]],
    ['a dark system, light stored', 'dark', 'light', [
      ['切换到深色模式', /\blight\b/, 'light'],
      ['跟随系统', /\bdark\b/, 'system'],
      ['切换到浅色模式', /\bdark\b/, 'dark'],
    ]],
    ['a light system, nothing stored', 'light', undefined, [
      ['跟随系统', /\blight\b/, null],
      ['跟随系统', /\blight\b/, 'system'],
      ['切换到浅色模式', /\bdark\b/, 'dark'],
    ]],
  ];
  for (const [name, colorScheme, theme, steps] of themeRuns) test(`the theme button's title keeps its word: ${name}`, async () => {
    const { page, errors, close } = await openPage(browser, { colorScheme, theme });
    await page.goto(program.baseUrl + '/');
    const rootClass = () => page.evaluate(() => document.documentElement.className);
    for (const [i, [label, cls, stored]] of steps.entries()) {
      if (i > 0) await page.getByRole('button', { name: steps[i - 1][0] }).click();
      const button = page.getByRole('button', { name: label });
      await button.waitFor();
      assert.equal(await button.getAttribute('title'), label);
      await waitFor(async () => cls.test(await rootClass()), { what: `root class ${cls}` });
      assert.equal(await page.evaluate(() => localStorage.getItem('theme')), stored);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('a narrow window shows the bottom tab bar', async () => {
    const { page, errors, close } = await openPage(browser, { viewport: phone, apiKey: uniqueKey('narrow') });
    await page.goto(program.baseUrl + '/');
    for (const tab of ['首页', '创作', '队列', '我的'])
      await page.getByText(tab, { exact: true }).last().waitFor();
    // The centre entries belong to wide windows.
    assert.equal(await page.getByText('仪表盘', { exact: true }).first().isVisible(), false);
    await page.getByText('队列', { exact: true }).last().click();
    await page.waitForURL(/\/tasks$/);
    await waitFor(async () => (await page.title()) === titles['/tasks'], { what: 'the tasks title' });
    await page.getByText('创作', { exact: true }).last().click();
    await page.waitForURL(/\/create$/);
    assert.deepEqual(errors, []);
    await close();
  });

  test('screenshots of every page, wide and narrow, dark and light', async () => {
    const key = uniqueKey('shots');
    const done = await program.submit(key, '海边日落时分，一只金色的猫慢慢走过沙滩');
    await waitFor(async () => (await program.task(key, done.taskId)).status === 'completed', { what: 'a finished task' });
    // A cancelled task beside it, for its grey badge and the retry action.
    const stopped = await program.submit(key, '夜晚的城市街道，霓虹灯在雨中闪烁');
    await program.api('POST', `/api/tasks/${stopped.taskId}/cancel`, { key });
    const routes = { dashboard: '/', create: '/create', batch: '/batch', tasks: '/tasks',
      detail: `/tasks?id=${done.taskId}`, 'not-found': '/no-such-page' };
    for (const theme of ['dark', 'light'])
      for (const [size, viewport] of [['1280x800', desktop], ['390x844', phone]]) {
        const { page, close } = await openPage(browser, { viewport, colorScheme: theme, apiKey: key, theme });
        for (const [name, route] of Object.entries(routes)) {
          await page.goto(program.baseUrl + route);
          await page.waitForLoadState('networkidle');
          await page.waitForTimeout(700); // let the entrance animations settle
          await screenshot(page, `${name}-${size}-${theme}`);
        }
        await close();
      }
    console.log(`screenshots in ${shotsDir}`);
  });
});
