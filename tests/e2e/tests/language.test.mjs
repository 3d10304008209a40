import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, shotsDir, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const storedLanguage = (page) => page.evaluate(() => localStorage.getItem('reelvane-language'));
const htmlLang = (page) => page.evaluate(() => document.documentElement.lang);

describe('language switch', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('English is chosen in the top bar, kept over a reload, and Chinese chosen back', async () => {
    const key = uniqueKey('lang');
    const { taskId } = await program.submit(key, 'a heron over the rice fields');
    await waitFor(async () => (await program.task(key, taskId)).status === 'completed', { what: 'a finished task' });
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/');
    await page.getByRole('heading', { name: '视频生成管理平台' }).waitFor();

    await page.getByRole('button', { name: '切换到英文' }).click();
    await page.getByRole('heading', { name: 'Video Generation Platform' }).waitFor();
    await page.getByText('Task Statistics', { exact: true }).waitFor();
    assert.equal(await storedLanguage(page), 'en');
    assert.equal(await htmlLang(page), 'en');
    await waitFor(async () => (await page.title()) === 'Video Generation Platform', { what: 'the English title' });

    await page.getByRole('link', { name: 'Tasks', exact: true }).first().click();
    await page.waitForURL(/\/tasks$/);
    await page.getByRole('heading', { name: 'Task List' }).waitFor();
    await page.getByText('Completed', { exact: true }).filter({ visible: true }).first().waitFor();
    await page.getByText(/ ago$/).filter({ visible: true }).first().waitFor();
    assert.equal(await page.title(), 'Tasks | Video Generation Platform');

    // The markup arrives in Chinese; the stored choice is applied as soon as the page has hydrated.
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.hydrated === 'true');
    await page.getByRole('heading', { name: 'Task List' }).waitFor();
    await page.getByRole('button', { name: 'Refresh' }).waitFor();
    assert.equal(await htmlLang(page), 'en');

    await page.getByRole('button', { name: 'Switch to Chinese' }).click();
    await page.getByRole('heading', { name: '任务列表' }).waitFor();
    await page.getByText('已完成', { exact: true }).filter({ visible: true }).first().waitFor();
    assert.equal(await storedLanguage(page), 'zh-CN');
    assert.equal(await htmlLang(page), 'zh-CN');
    assert.deepEqual(errors, []);
    await close();
  });

  test('a narrow window switches from the menu', async () => {
    const { page, errors, close } = await openPage(browser, { viewport: phone, apiKey: uniqueKey('narrow') });
    await page.goto(program.baseUrl + '/');
    await page.getByRole('button', { name: '打开菜单' }).click();
    await page.getByRole('button', { name: 'English' }).click();
    await page.getByText('Home', { exact: true }).last().waitFor();
    await page.getByRole('button', { name: '中文' }).waitFor();
    assert.deepEqual(errors, []);
    await close();
  });

  test('English screenshots; the top bar neither wraps nor overflows', async () => {
    const key = uniqueKey('shots');
    const done = await program.submit(key, 'golden cat walking along the beach at sunset');
    await waitFor(async () => (await program.task(key, done.taskId)).status === 'completed', { what: 'a finished task' });
    const stopped = await program.submit(key, 'neon street in the rain at night');
    await program.api('POST', `/api/tasks/${stopped.taskId}/cancel`, { key });
    const routes = { dashboard: '/', create: '/create', batch: '/batch', tasks: '/tasks',
      detail: `/tasks?id=${done.taskId}`, settings: '/preferences' };
    for (const theme of ['dark', 'light'])
      for (const [size, viewport] of [['1280x800', desktop], ['390x844', phone]]) {
        const { page, errors, close } = await openPage(browser,
          { viewport, colorScheme: theme, apiKey: key, theme, language: 'en' });
        for (const [name, route] of Object.entries(routes)) {
          await page.goto(program.baseUrl + route);
          await page.waitForLoadState('networkidle');
          await waitFor(async () => (await htmlLang(page)) === 'en', { what: 'English' });
          await page.waitForTimeout(700); // let the entrance animations settle
          const bar = await page.locator('header').first().boundingBox();
          assert.equal(bar.height <= 65, true, `${name} ${size}: the top bar is ${bar.height} px high`);
          const width = await page.evaluate(() => document.documentElement.scrollWidth);
          assert.equal(width <= viewport.width, true, `${name} ${size}: the page is ${width} px wide`);
          await screenshot(page, `en-${name}-${size}-${theme}`);
        }
        assert.deepEqual(errors, []);
        await close();
      }
    console.log(`screenshots in ${shotsDir}`);
  });
});
