import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

// A 1×1 PNG, small enough to paste and upload quickly.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==',
  'base64',
);
const IMAGE_HOST_ADDRESS = /^http:\/\/127\.0\.0\.1:\d+\/media\/upload\/img_/;

// Puts a paste event carrying the given files (or text) on the focused element of the page.
async function paste(page, { files = [], text } = {}) {
  return page.evaluate(({ files, text }) => {
    const data = new DataTransfer();
    for (const f of files) data.items.add(new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
    if (text) data.setData('text/plain', text);
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    (document.activeElement ?? document.body).dispatchEvent(event);
    return event.defaultPrevented;
  }, { files, text });
}
const pngFile = (name) => ({ name, type: 'image/png', b64: PNG.toString('base64') });

// Drops files made in the page (zero bytes of the given size) on the image drop zone.
function drop(page, files) {
  return page.getByTestId('image-drop-zone').evaluate((zone, files) => {
    const data = new DataTransfer();
    for (const f of files) data.items.add(new File([new Uint8Array(f.size)], f.name, { type: f.type }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, files);
}

async function openCreate(browser, program, options) {
  const opened = await openPage(browser, options);
  // Every request made while the create page is shown, to prove that it talks to its own origin
  // only (the tasks page shows media from the media host, which is not this page's business).
  opened.requests = [];
  opened.page.on('request', (r) => {
    if (new URL(opened.page.url(), 'http://x').pathname === '/create') opened.requests.push(r.url());
  });
  return opened;
}

const initialised = (page) => page.locator('form[data-initialised="true"]').waitFor();
// Recent tasks show their thumbnails from the media host; nothing else may leave the origin.
const foreign = (requests, origin) =>
  requests.filter((u) => !u.startsWith(origin) && !/^(data|blob):/.test(u) && !/\/media\/thumb\//.test(u));

describe('create page', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('a task with reference images from the file chooser and a paste completes and its video plays', async () => {
    const key = uniqueKey('create');
    const { page, errors, requests, close } = await openCreate(browser, program, { apiKey: key });
    await page.goto(program.baseUrl + '/create');
    await initialised(page);
    await page.getByText('最近生成', { exact: true }).waitFor();
    await page.getByText('暂无任务记录', { exact: true }).waitFor();
    // The server's defaults pick sora2z, which takes one image; sora2m takes five.
    await page.getByLabel('选择渠道').selectOption('sora2m');

    const choose = async (file) => {
      const chooser = page.waitForEvent('filechooser');
      await page.getByTestId('image-drop-zone').click();
      await (await chooser).setFiles(file);
    };
    // Bad files are refused in the page and never reach the server.
    await choose({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
    await page.getByText('不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP', { exact: true }).waitFor();
    await drop(page, [{ name: 'huge.png', type: 'image/png', size: 10 * 1024 * 1024 + 1 }]);
    await page.getByText('文件过大，最大支持 10MB', { exact: true }).waitFor();
    assert.equal(requests.filter((u) => u.includes('/api/images/upload')).length, 0);

    await choose({ name: 'chosen.png', mimeType: 'image/png', buffer: PNG });
    await page.getByText('成功上传 1 张图片', { exact: true }).waitFor();
    await page.getByAltText('参考图 1').waitFor();

    await page.getByLabel('提示词 *').fill('一只白鹭掠过稻田，夕阳');
    // Text pasted into the prompt is the browser's business; images pasted anywhere are uploads.
    await page.getByLabel('提示词 *').focus();
    assert.equal(await paste(page, { text: '，微风' }), false);
    await page.locator('body').click({ position: { x: 5, y: 5 } });
    assert.equal(await paste(page, { files: [pngFile('pasted.png')] }), true);
    await page.getByAltText('参考图 2').waitFor();
    await page.getByText('2/2', { exact: true }).waitFor();
    const saved = JSON.parse(await page.evaluate(() => localStorage.getItem('reelvane-create-form')));
    assert.equal(saved.images.length, 2);
    assert.match(saved.images[0].remoteUrl, IMAGE_HOST_ADDRESS);

    await page.getByRole('button', { name: '提交任务' }).click();
    await page.getByText('任务提交成功', { exact: true }).waitFor();
    await page.waitForURL(/\/tasks$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('reelvane-create-form')), null);

    const { items } = await program.api('GET', '/api/tasks', { key });
    assert.equal(items.length, 1);
    const [task] = items;
    assert.equal(task.provider.name, 'sora2m');
    assert.equal(task.imageUrls.length, 2);
    for (const url of task.imageUrls) assert.match(url, IMAGE_HOST_ADDRESS);
    for (const url of task.localImageUrls) assert.match(url, /^\/images\//);

    await page.getByText('已完成', { exact: true }).filter({ visible: true }).first().waitFor({ timeout: 30000 });
    await waitFor(async () => (await program.task(key, task.id)).downloadStatus === 'completed',
      { timeoutMs: 60000, what: 'the download' });
    await page.goto(`${program.baseUrl}/tasks?id=${task.id}`);
    const video = page.locator('video').first();
    await video.waitFor();
    const state = await waitFor(() => video.evaluate((v) =>
      v.readyState >= 1 || v.error ? { src: v.currentSrc, ready: v.readyState, error: v.error?.code ?? null } : null),
      { timeoutMs: 20000, what: 'the video to load' });
    assert.match(state.src, /\/videos\//);
    assert.equal(state.error, null);
    // It plays: time moves on.
    await video.evaluate((v) => { v.muted = true; return v.play(); });
    await waitFor(() => video.evaluate((v) => v.currentTime > 0), { timeoutMs: 10000, what: 'the video to play' });
    assert.deepEqual(foreign(requests, program.baseUrl), []);
    assert.deepEqual(errors, []);
    await close();
  });

  test('生成同款 with two local images re-hosts them on submit', async () => {
    const key = uniqueKey('similar');
    const local = [];
    for (const name of ['first.png', 'second.png']) {
      const form = new FormData();
      form.append('file', new Blob([PNG], { type: 'image/png' }), name);
      const res = await fetch(program.baseUrl + '/api/images/upload', { method: 'POST', headers: { 'X-API-Key': key }, body: form });
      local.push((await res.json()).localUrl);
    }
    const { taskId } = await program.submit(key, '雨后的石板路', {
      style: 'comic', duration: 15, aspectRatio: '9:16', imageUrls: [], localImageUrls: local,
    });

    const { page, errors, requests, close } = await openCreate(browser, program, { apiKey: key });
    await page.goto(`${program.baseUrl}/tasks?id=${taskId}`);
    await page.getByRole('button', { name: '生成同款' }).first().click();
    await page.waitForURL(/\/create\?/);
    await initialised(page);
    assert.equal(await page.getByLabel('提示词 *').inputValue(), '雨后的石板路');
    assert.equal(await page.getByLabel('选择渠道').inputValue(), 'sora2m');
    assert.equal(await page.getByLabel('视频时长').inputValue(), '15');
    assert.equal(await page.getByLabel('视频风格').inputValue(), 'comic');
    await page.getByAltText('参考图 2').waitFor();
    assert.equal(await page.locator('[data-synced="false"]').count(), 2);

    await page.getByRole('button', { name: '提交任务' }).click();
    await page.getByText('任务提交成功', { exact: true }).waitFor();
    await page.waitForURL(/\/tasks$/);
    const { items } = await program.api('GET', '/api/tasks', { key });
    const copy = items.find((t) => t.id !== taskId);
    assert.ok(copy, 'the new task');
    assert.deepEqual(copy.localImageUrls, local);
    assert.equal(copy.imageUrls.length, 2);
    for (const url of copy.imageUrls) assert.match(url, IMAGE_HOST_ADDRESS);
    assert.equal(copy.style, 'comic');
    assert.deepEqual(foreign(requests, program.baseUrl), []);
    assert.deepEqual(errors, []);
    await close();
  });

  test('looks finished wide and narrow, dark and light', async () => {
    const key = uniqueKey('shots');
    await program.submit(key, '霓虹灯下的城市夜景，雨后街道倒映着灯光');
    for (const [size, viewport] of [['wide', desktop], ['narrow', phone]]) {
      for (const theme of ['dark', 'light']) {
        const { page, errors, close } = await openPage(browser, { apiKey: key, viewport, theme, colorScheme: theme });
        await page.goto(program.baseUrl + '/create');
        await initialised(page);
        await page.getByLabel('选择渠道').selectOption('sora2m');
        await page.getByLabel('提示词 *').fill('一只赛博朋克风格的老虎，穿行于霓虹灯照亮的热带雨林中');
        await page.getByRole('button', { name: '高级选项' }).click();
        await paste(page, { files: [pngFile('shot.png')] });
        await page.getByAltText('参考图 1').waitFor();
        await page.mouse.move(0, 0);
        await page.getByText('最近生成', { exact: true }).waitFor();
        await page.getByText('霓虹灯下的城市夜景').first().waitFor();
        await page.evaluate(() => window.scrollTo(0, 0));
        await screenshot(page, `create-${size}-${theme}`);
        assert.deepEqual(errors, []);
        await close();
      }
    }
  });
});
