import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, revealSections, screenshot, shotsDir, uniqueKey } from '../lib/browser.mjs';
import { csvFile } from '../lib/files.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const toast = (page, text) => page.locator('[data-sonner-toast]').getByText(text, { exact: true }).first();
const price = (page, provider, model) => page.locator(`input[data-price="${provider}/${model}"]`);
const sizes = [['wide', desktop], ['narrow', phone]];
const themes = ['dark', 'light'];

// One part of a page as the window shows it: scrolled to just under the top bar.
async function shotOf(locator, name) {
  await mkdir(shotsDir, { recursive: true });
  const page = locator.page();
  await revealSections(page);
  const top = await locator.evaluate((el) => el.getBoundingClientRect().top + window.scrollY);
  await page.evaluate((y) => window.scrollTo(0, Math.max(0, y - 96)), top);
  await page.waitForTimeout(100);
  await page.screenshot({ path: join(shotsDir, `${name}.png`) });
}

describe('prices, estimates and the daily budget', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  const costs = () => program.api('GET', '/settings/costs');
  const saveCosts = (body) => program.api('POST', '/settings/costs', { body });
  const tasksOf = async (key) => (await program.api('GET', '/api/tasks?limit=100', { key })).items ?? [];

  async function openSettings(options) {
    const opened = await openPage(browser, options);
    opened.costPosts = [];
    opened.page.on('request', (r) => {
      if (r.method() === 'POST' && new URL(r.url()).pathname === '/settings/costs') opened.costPosts.push(r.postDataJSON());
    });
    await opened.page.goto(program.baseUrl + '/preferences');
    await opened.page.getByTestId('settings-form').waitFor();
    await revealSections(opened.page);
    await opened.page.getByTestId('costs-form').waitFor();
    return opened;
  }

  test('settings: a price per model, the unit and the budget are saved; a bad value is refused in its field', async () => {
    const { page, errors, costPosts, close } = await openSettings();
    const form = page.getByTestId('costs-form');
    // Every provider's models are listed, video per second and images per picture.
    await form.getByLabel('Sora 2.0 标准 · 每秒').waitFor();
    await form.getByLabel('Gemini 3 Pro · 每张').waitFor();

    await price(page, 'sora2m', 'sora-2').fill('-1');
    await form.getByLabel('每日预算').fill('很多');
    await form.getByRole('alert').first().waitFor();
    assert.deepEqual(await form.getByRole('alert').allTextContents(), ['请输入不小于 0 的数字', '请输入不小于 0 的数字']);
    await form.getByRole('button', { name: '保存价格' }).click();
    await toast(page, '请先修正标出的项目').waitFor();
    await page.waitForTimeout(300);
    assert.deepEqual(costPosts, [], 'a refused value is never sent');

    await price(page, 'sora2m', 'sora-2').fill('0.5');
    await price(page, 'geminiimg', 'gemini-3-pro-image-preview').fill('0.2');
    await form.getByLabel('单位').fill('元');
    await form.getByLabel('每日预算').fill('');
    await form.getByRole('button', { name: '保存价格' }).click();
    await toast(page, '价格已保存').waitFor();
    assert.deepEqual(await costs(), {
      unit: '元',
      dailyBudget: null,
      prices: { sora2m: { 'sora-2': 0.5 }, geminiimg: { 'gemini-3-pro-image-preview': 0.2 } },
    });
    assert.equal(costPosts.length, 1);

    // Read back on the next visit.
    await page.reload();
    await page.getByTestId('settings-form').waitFor();
    await revealSections(page);
    assert.equal(await price(page, 'sora2m', 'sora-2').inputValue(), '0.5');
    assert.equal(await page.getByTestId('costs-form').getByLabel('单位').inputValue(), '元');
    assert.deepEqual(errors, []);
    await close();
  });

  test('screenshots of the price section, wide and narrow, dark and light, one focused and in error', async () => {
    await saveCosts({ unit: '元', dailyBudget: 30, prices: { sora2m: { 'sora-2': 0.5 } } });
    for (const [size, viewport] of sizes)
      for (const theme of themes) {
        const { page, errors, close } = await openSettings({ viewport, colorScheme: theme, theme });
        const card = page.locator('[data-slot="card"]', { has: page.getByTestId('costs-form') });
        if (theme === 'light') {
          await price(page, 'sora2m', 'sora-2-pro').fill('abc');
          await card.getByRole('alert').waitFor();
        }
        await shotOf(card, `costs-settings-${size}-${theme}`);
        assert.deepEqual(errors, []);
        await close();
      }
  });

  test('the create page shows the task\'s estimate beside the model, and the batch page the total', async () => {
    await saveCosts({ unit: '元', dailyBudget: null, prices: { sora2m: { 'sora-2': 0.5 } } });
    const key = uniqueKey('estimate');
    for (const [size, viewport] of sizes)
      for (const theme of themes) {
        const { page, errors, close } = await openPage(browser, { viewport, colorScheme: theme, theme, apiKey: key });
        await page.goto(program.baseUrl + '/create');
        await page.getByLabel('选择渠道').selectOption('sora2m');
        await page.getByLabel('模型').selectOption('sora-2');
        await page.getByLabel('视频时长').selectOption('10');
        const estimate = page.getByTestId('cost-estimate');
        await estimate.getByText('5 元', { exact: true }).waitFor();
        if (size === 'wide' && theme === 'dark') {
          await page.getByLabel('视频时长').selectOption('15');
          await estimate.getByText('7.5 元', { exact: true }).waitFor();
          await page.getByLabel('模型').selectOption('sora-2-pro');
          await estimate.getByText('价格未知', { exact: true }).waitFor();
          await page.getByLabel('模型').selectOption('sora-2');
          await estimate.getByText('7.5 元', { exact: true }).waitFor();
          // Three copies of the task: the estimate is their total.
          await page.getByRole('button', { name: '增加数量' }).click();
          await page.getByRole('button', { name: '增加数量' }).click();
          await estimate.getByText('预计总费用').waitFor();
          await estimate.getByText('22.5 元', { exact: true }).waitFor();
          await page.getByRole('button', { name: '减少数量' }).click();
          await page.getByRole('button', { name: '减少数量' }).click();
          await estimate.getByText('预计费用').waitFor();
          await estimate.getByText('7.5 元', { exact: true }).waitFor();
        }
        await page.getByLabel('提示词 *').fill('晨雾中的灯塔');
        await shotOf(page.locator('[data-slot="card"]', { hasText: '生成参数' }), `costs-create-${size}-${theme}`);
        assert.deepEqual(errors, []);
        await close();
      }

    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/batch');
    await page.locator('input[type=file][accept=".csv,text/csv"]').setInputFiles(csvFile('priced.csv', [
      'prompt,provider,model,duration',
      '第一段,sora2m,sora-2,10',
      '第二段,sora2m,sora-2,15',
      '第三段,sora2m,sora-2-pro,10',
    ]));
    await toast(page, '成功导入 3 条任务').waitFor();
    const total = page.getByTestId('cost-estimate');
    await total.getByText('预计总费用', { exact: true }).waitFor();
    await total.getByText('12.5 元', { exact: true }).waitFor();
    await total.getByText('· 1 个价格未知', { exact: true }).waitFor();
    await screenshot(page, 'costs-batch-wide-dark');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the budget reached pauses the queue and the bar says so; raising it sends the rest', async () => {
    const key = uniqueKey('budget');
    // 5 元 a task: two fit into 12, the third would pass it.
    await saveCosts({ unit: '元', dailyBudget: 12, prices: { sora2m: { 'sora-2': 0.5 } } });
    const row = (prompt) => ({ provider: 'sora2m', model: 'sora-2', prompt, duration: 10, aspectRatio: '16:9' });
    await program.api('POST', '/api/queue', { key, body: [row('预算一'), row('预算二'), row('预算三')] });
    await waitFor(async () => (await program.api('GET', '/api/queue', { key })).pauseReason === 'budget',
      { what: 'the queue paused for the budget' });
    assert.equal((await tasksOf(key)).filter((t) => t.status === 'queued').length, 1);

    for (const [size, viewport] of sizes)
      for (const theme of themes) {
        const { page, errors, close } = await openPage(browser, { viewport, colorScheme: theme, theme, apiKey: key });
        await page.goto(program.baseUrl + '/tasks');
        const bar = page.getByTestId('queue-bar');
        const notice = bar.getByTestId('budget-notice');
        await notice.getByText('已达今日预算', { exact: true }).waitFor();
        await notice.getByText('队列已暂停；提高每日预算或到明天会自动继续。', { exact: true }).waitFor();
        await notice.getByText('今日 10 元 / 预算 12 元', { exact: true }).waitFor();
        assert.equal(await bar.getByText('已暂停', { exact: true }).count(), 0, 'the plain pause badge gives way to the notice');
        await shotOf(bar, `costs-budget-bar-${size}-${theme}`);
        if (size === 'wide' && theme === 'dark') {
          // The dashboard's notice gives the same reason.
          await page.goto(program.baseUrl + '/');
          await page.getByTestId('queue-paused-notice').getByText('已达今日预算', { exact: true }).waitFor();
        }
        assert.deepEqual(errors, []);
        await close();
      }

    // Raised in settings, the budget lets the last task go and the notice leaves the bar.
    const { page, errors, close } = await openSettings({ apiKey: key });
    await page.getByTestId('costs-form').getByLabel('每日预算').fill('20');
    await page.getByTestId('costs-form').getByRole('button', { name: '保存价格' }).click();
    await toast(page, '价格已保存').waitFor();
    await waitFor(async () => (await tasksOf(key)).every((t) => t.status !== 'queued'), { what: 'the last task sent' });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByTestId('budget-notice').waitFor({ state: 'detached', timeout: 20000 });
    assert.deepEqual(errors, []);
    await close();
    await saveCosts({ dailyBudget: null });
  });
});
