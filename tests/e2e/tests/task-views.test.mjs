import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const card = (page, prompt) => page.locator('article[data-task-id]', { hasText: prompt });
const loaded = (img) => img.evaluate((el) => el.complete && el.naturalWidth > 0);
const THEMES = [['wide-dark', desktop, 'dark'], ['wide-light', desktop, 'light'],
  ['narrow-dark', phone, 'dark'], ['narrow-light', phone, 'light']];

describe('tasks page: image tasks, thumbnails, channel and model', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('an image task shows its picture and size, a video its own thumbnail copy; both name channel and model', async () => {
    const key = uniqueKey('views');
    const picture = '一只橘猫的水彩画';
    const video = '雨后的竹林，水珠滑落';
    const image = await program.submit(key, picture,
      { provider: 'geminiimg', model: 'gemini-3-pro-image-preview', aspectRatio: '1:1', imageSize: '2k' });
    const { taskId } = await program.submit(key, video);
    await waitFor(async () => (await program.task(key, taskId)).localThumbPath, { timeoutMs: 60000, what: 'a downloaded thumbnail' });
    assert.equal((await program.task(key, image.taskId)).imageSize, '2K');

    const { page, errors, close } = await openPage(browser, { apiKey: key });
    let gatewayThumbs = 0;
    page.on('request', (r) => r.url().includes('/media/thumb/') && gatewayThumbs++);
    await page.goto(program.baseUrl + '/tasks');

    const shown = card(page, picture).getByAltText('生成的图片');
    await shown.waitFor();
    assert.match(await shown.getAttribute('src'), /^\/images\/[0-9a-f]{8}_\d{13}\.\w+$/);
    await waitFor(() => loaded(shown), { what: 'the picture' });
    await card(page, picture).getByText('2K', { exact: true }).waitFor();
    assert.equal(await card(page, picture).getByText('10s', { exact: true }).count(), 0);
    assert.match(await card(page, picture).getByTestId('task-channel').textContent(), /Gemini.*·/);
    assert.match(await card(page, video).getByTestId('task-channel').textContent(), /Sora 2\.0 \(M渠道\) · /);

    // The downloaded copy, not the gateway's expiring link.
    const thumb = card(page, video).getByAltText('缩略图');
    assert.match(await thumb.getAttribute('src'), /^\/thumbnails\/.+\.jpg$/);
    await waitFor(() => loaded(thumb), { what: 'the thumbnail' });
    assert.equal(gatewayThumbs, 0);

    // Pressing the picture shows it at full size, never in a video player.
    await card(page, picture).getByRole('button', { name: '查看原图' }).click();
    const dialog = page.getByRole('dialog');
    await waitFor(() => loaded(dialog.getByAltText('生成的图片')), { what: 'the full-size picture' });
    assert.equal(await page.locator('video').count(), 0);
    await screenshot(page, 'tasks-image-dialog-wide-dark');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    await page.goto(`${program.baseUrl}/tasks?id=${image.taskId}`);
    await page.getByText('图片预览', { exact: true }).waitFor();
    await page.getByText('尺寸', { exact: true }).waitFor();
    await page.getByText('2K', { exact: true }).waitFor();
    await page.getByText('gemini-3-pro-image-preview').or(page.getByText('Gemini 3 Pro')).first().waitFor();
    await waitFor(() => loaded(page.getByAltText('生成的图片')), { what: 'the picture in the detail view' });
    assert.equal(await page.locator('video').count(), 0);
    await screenshot(page, 'tasks-image-detail-wide-dark');

    await page.goto(`${program.baseUrl}/tasks?id=${taskId}`);
    const poster = await page.locator('video').getAttribute('poster');
    assert.match(poster, /^\/thumbnails\//);
    await page.getByText('渠道', { exact: true }).waitFor();
    assert.deepEqual(errors, []);
    await close();

    for (const [name, viewport, colorScheme] of THEMES) {
      const shot = await openPage(browser, { apiKey: key, viewport, colorScheme, theme: colorScheme });
      await shot.page.goto(program.baseUrl + '/tasks');
      await waitFor(() => loaded(card(shot.page, picture).getByAltText('生成的图片')), { what: 'the picture' });
      await screenshot(shot.page, `tasks-image-list-${name}`);
      assert.deepEqual(shot.errors, []);
      await shot.close();
    }
  });

  test('打开文件夹 answers with a message where no file manager can show the file', async () => {
    const key = uniqueKey('folder');
    const { taskId } = await program.submit(key, '港口的清晨');
    await waitFor(async () => (await program.task(key, taskId)).downloadStatus === 'completed', { timeoutMs: 60000, what: 'a download' });
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks');
    const [answer] = await Promise.all([
      page.waitForResponse((r) => r.url().endsWith('/system/open-folder')),
      card(page, '港口的清晨').getByRole('button', { name: '打开文件夹' }).click(),
    ]);
    // A desktop with a file manager simply shows the file; this machine may or may not have one.
    if (!answer.ok()) {
      const { error } = await answer.json();
      assert.match(error, /^无法在文件管理器中显示该文件: ./);
      const toast = page.locator('[data-sonner-toast]', { hasText: '无法打开文件夹' });
      await toast.waitFor();
      assert.ok((await toast.textContent()).includes(error));
      await screenshot(page, 'tasks-open-folder-failed-wide-dark');
    }
    assert.deepEqual(errors.filter((e) => !e.includes('500')), []);
    await close();
  });
});

describe('tasks page: the view in the address', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('filter, size and page survive a reload and go back; a filter nothing passes says so', async () => {
    const key = uniqueKey('address');
    for (let i = 1; i <= 12; i++) await program.submit(key, `第 ${i} 个任务：海边的灯塔`);
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks?size=10&page=2');
    await page.getByText('显示 11-12 / 共 12 条', { exact: true }).waitFor();
    assert.equal(await page.locator('article[data-task-id]').count(), 2);
    assert.equal(await page.getByRole('button', { name: '2', exact: true }).getAttribute('aria-current'), 'page');
    // The pager speaks the page's language.
    await page.getByRole('button', { name: '上一页' }).waitFor();
    await page.getByText('下一页', { exact: true }).waitFor();
    assert.equal(await page.getByText('Previous').count(), 0);

    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.hydrated === 'true');
    await page.getByText('显示 11-12 / 共 12 条', { exact: true }).waitFor();

    await page.getByRole('button', { name: '1', exact: true }).click();
    await page.waitForURL((url) => !url.searchParams.has('page') && url.searchParams.get('size') === '10');
    await page.getByText('显示 1-10 / 共 12 条', { exact: true }).waitFor();
    await page.goBack();
    await page.getByText('显示 11-12 / 共 12 条', { exact: true }).waitFor();

    await page.getByRole('combobox', { name: '状态筛选' }).selectOption('failed');
    await page.waitForURL((url) => url.searchParams.get('status') === 'failed' && !url.searchParams.has('page'));
    await page.getByText('没有符合筛选条件的任务', { exact: true }).waitFor();
    assert.equal(await page.getByText('暂无任务', { exact: true }).count(), 0);
    await screenshot(page, 'tasks-filter-empty-wide-dark');
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.hydrated === 'true');
    await page.getByRole('button', { name: '清除筛选' }).click();
    await page.waitForURL((url) => !url.searchParams.has('status'));
    await page.getByText('显示 1-10 / 共 12 条', { exact: true }).waitFor();
    assert.deepEqual(errors, []);
    await close();
  });

  test('the page itself scrolls the list, at every size and in both themes', async () => {
    const key = uniqueKey('scroll');
    for (let i = 1; i <= 8; i++) await program.submit(key, `第 ${i} 段：山间的晨雾缓缓散开`);
    for (const [name, viewport, colorScheme] of THEMES) {
      const { page, errors, close } = await openPage(browser, { apiKey: key, viewport, colorScheme, theme: colorScheme });
      await page.goto(program.baseUrl + '/tasks');
      const list = page.getByTestId('task-list');
      await list.locator('article').first().waitFor();
      const layout = await list.evaluate((el) => ({
        overflow: getComputedStyle(el).overflowY,
        height: el.getBoundingClientRect().height,
        pageScrolls: document.scrollingElement.scrollHeight > innerHeight,
      }));
      assert.equal(layout.overflow, 'visible', name);
      assert.ok(layout.pageScrolls, name);
      // All eight cards stand in the page, none hidden in a box of its own.
      assert.ok(layout.height > 8 * 80, `${name}: ${layout.height}`);
      await screenshot(page, `tasks-list-${name}`);
      assert.deepEqual(errors, []);
      await close();
    }
  });
});
