import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

describe('gallery', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('a finished work is starred and tagged in the full view, and the filters find it', async () => {
    const key = uniqueKey('gallery');
    const prompts = ['海浪拍打黑色礁石', '夜色中的霓虹街道'];
    const ids = [];
    for (const prompt of prompts) {
      const { taskId } = await program.submit(key, prompt);
      await program.finished(key, taskId);
      ids.push(taskId);
    }
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/gallery');
    const tile = page.getByRole('button', { name: `查看 ${prompts[0]}` });
    await tile.waitFor();
    // Newest first.
    const order = await page.locator('[data-gallery-tile]').evaluateAll((els) => els.map((e) => e.dataset.galleryTile));
    assert.deepEqual(order, [ids[1], ids[0]]);

    await tile.click();
    const view = page.getByRole('dialog');
    await view.getByText(prompts[0]).waitFor();
    await view.getByRole('button', { name: '加星标' }).click();
    await view.getByRole('button', { name: '取消星标' }).waitFor();
    await view.getByPlaceholder('新标签，回车添加').fill('  海边 ');
    await view.getByPlaceholder('新标签，回车添加').press('Enter');
    await view.getByRole('button', { name: '移除标签 海边' }).waitFor();
    const stored = await program.task(key, ids[0]);
    assert.equal(stored.starred, true);
    assert.deepEqual(stored.tags, ['海边']);

    // Out of the tag field, ← and → step to the neighbours (the older work is last, so ← goes to
    // the newer one).
    await view.getByText(prompts[0]).click();
    await page.keyboard.press('ArrowLeft');
    await view.getByText(prompts[1]).waitFor();
    await page.keyboard.press('ArrowRight');
    await view.getByText(prompts[0]).waitFor();
    await screenshot(page, 'gallery-full-view-dark');
    await page.keyboard.press('Escape');
    await view.waitFor({ state: 'hidden' });

    await page.getByRole('button', { name: '只看星标' }).click();
    await page.waitForURL(/starred=1/);
    await waitFor(async () => (await page.locator('[data-gallery-tile]').count()) === 1, { what: 'the starred filter' });
    await page.getByRole('button', { name: '只看星标' }).click();
    await page.getByRole('combobox', { name: '全部标签' }).selectOption('海边');
    await waitFor(async () => (await page.locator('[data-gallery-tile]').count()) === 1, { what: 'the tag filter' });
    await page.getByRole('combobox', { name: '全部标签' }).selectOption('');
    await waitFor(async () => (await page.locator('[data-gallery-tile]').count()) === 2, { what: 'the whole gallery' });
    await page.locator(`[data-gallery-tile="${ids[0]}"] svg`).waitFor();
    await screenshot(page, 'gallery-wide-dark');

    await page.getByRole('button', { name: '清理空间' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('保留最多 N GB').fill('0');
    await dialog.getByRole('button', { name: '预览' }).click();
    // The starred work's file is kept; the other would go.
    await dialog.getByText(/将删除 1 个文件/).waitFor();
    await dialog.getByText(/星标文件 .* 保留/).waitFor();
    await screenshot(page, 'gallery-cleanup-dark');
    await dialog.getByRole('button', { name: '取消' }).click();
    assert.deepEqual(errors, []);
    await close();

    for (const [name, viewport, colorScheme] of [
      ['gallery-wide-light', desktop, 'light'],
      ['gallery-narrow-dark', phone, 'dark'],
      ['gallery-narrow-light', phone, 'light'],
    ]) {
      const shown = await openPage(browser, { apiKey: key, viewport, colorScheme, theme: colorScheme });
      await shown.page.goto(program.baseUrl + '/gallery');
      await shown.page.getByRole('button', { name: `查看 ${prompts[0]}` }).waitFor();
      await screenshot(shown.page, name);
      if (name === 'gallery-narrow-light') {
        await shown.page.getByRole('button', { name: `查看 ${prompts[0]}` }).click();
        await shown.page.getByRole('dialog').getByText(prompts[0]).waitFor();
        await screenshot(shown.page, 'gallery-full-view-narrow-light');
      }
      assert.deepEqual(shown.errors, []);
      await shown.close();
    }
  });
});
