import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { png } from '../lib/files.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const initialised = (page) => page.locator('form[data-initialised="true"]').waitFor();
const pngFile = (name, colour) => ({ name, mimeType: 'image/png', buffer: png(16, 16, colour) });

async function chooseFiles(page, files) {
  const chooser = page.waitForEvent('filechooser');
  await page.getByTestId('image-drop-zone').click();
  await (await chooser).setFiles(files);
}

// How the prompt card looks before and after its field takes focus, compared pixel by pixel in
// the page: the share of changed pixels in the band along the card's edge and inside the card
// above the text field (heading and label), and whether the band changed on all four sides.
async function focusChange(page) {
  const card = page.getByTestId('prompt-glow').locator('..');
  const box = await card.boundingBox();
  const field = await page.getByLabel('提示词 *').boundingBox();
  const pad = 4;
  const clip = { x: box.x - pad, y: box.y - pad, width: box.width + 2 * pad, height: box.height + 2 * pad };
  const shot = () => page.screenshot({ clip, animations: 'disabled' });
  await page.mouse.move(0, 0);
  const before = await shot();
  await page.getByLabel('提示词 *').focus();
  await page.waitForTimeout(400);
  const after = await shot();
  return page.evaluate(async ({ before, after, pad, headerBottom }) => {
    const read = async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const canvas = Object.assign(document.createElement('canvas'), { width: img.width, height: img.height });
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      return ctx.getImageData(0, 0, img.width, img.height);
    };
    const [a, b] = [await read(before), await read(after)];
    const { width: w, height: h } = a;
    const changed = (x, y) => {
      const i = (y * w + x) * 4;
      return Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c]))) > 40;
    };
    const share = (points) => points.filter(([x, y]) => changed(x, y)).length / points.length;
    // A point along a side counts when any pixel across the ring's few pixels there changed.
    const band = (side) => {
      const across = (t) => {
        const points = [];
        for (let d = pad - 2; d <= pad + 1; d++) {
          if (side === 'top') points.push([t, d]);
          if (side === 'bottom') points.push([t, h - 1 - d]);
          if (side === 'left') points.push([d, t]);
          if (side === 'right') points.push([w - 1 - d, t]);
        }
        return points.some(([x, y]) => changed(x, y));
      };
      const corner = 20; // the rounded corners are left out
      const length = side === 'top' || side === 'bottom' ? w : h;
      let hits = 0;
      for (let t = corner; t < length - corner; t++) if (across(t)) hits++;
      return hits / (length - 2 * corner);
    };
    const inside = [];
    for (let y = pad + 12; y < headerBottom; y++) for (let x = pad + 12; x < w - pad - 12; x++) inside.push([x, y]);
    return { sides: ['top', 'right', 'bottom', 'left'].map(band), inside: share(inside) };
  }, { before: before.toString('base64'), after: after.toString('base64'), pad, headerBottom: Math.round(field.y - clip.y - 6) });
}

describe('create page controls', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  for (const theme of ['dark', 'light'])
    for (const [size, viewport] of [['1280x800', desktop], ['390x844', phone]])
      test(`the prompt's focus glow is a thin border, not a block (${size}, ${theme})`, async () => {
        const { page, errors, close } = await openPage(browser, { apiKey: uniqueKey('glow'), viewport, theme, colorScheme: theme });
        await page.goto(program.baseUrl + '/create');
        await initialised(page);
        await page.getByLabel('提示词 *').fill('一只赛博朋克风格的老虎，穿行于霓虹灯照亮的热带雨林中');
        await page.locator('body').click({ position: { x: 2, y: 300 } });
        const { sides, inside } = await focusChange(page);
        for (const [i, side] of ['top', 'right', 'bottom', 'left'].entries())
          assert.ok(sides[i] > 0.5, `the ${side} edge turns gold: ${sides[i]}`);
        assert.ok(inside < 0.02, `the heading and label stay as they were: ${inside}`);
        await page.evaluate(() => window.scrollTo(0, 0));
        await screenshot(page, `create-prompt-focused-${size}-${theme}`);
        // The refused empty prompt, with the field focused again.
        await page.getByLabel('提示词 *').fill('');
        await page.getByRole('button', { name: '提交任务' }).click();
        await page.getByText('请输入提示词', { exact: true }).waitFor();
        await page.getByLabel('提示词 *').focus();
        await page.evaluate(() => window.scrollTo(0, 0));
        await screenshot(page, `create-prompt-error-${size}-${theme}`);
        assert.deepEqual(errors, []);
        await close();
      });

  test('an image provider offers its ratios and sizes, no duration and no video switches', async () => {
    const key = uniqueKey('image');
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/create');
    await initialised(page);
    await page.getByLabel('选择渠道').selectOption('sora2m');
    // The video switches carry their names.
    const watermark = page.getByRole('switch', { name: '添加水印' });
    await watermark.click();
    assert.equal(await watermark.getAttribute('aria-checked'), 'true');
    await page.getByRole('switch', { name: '生成缩略图' }).waitFor();

    await page.getByLabel('选择渠道').selectOption({ label: 'Gemini 图片' });
    const values = (label) => page.getByLabel(label).evaluate((s) => [...s.options].map((o) => o.value));
    assert.deepEqual(await values('画面比例'), ['1:1', '3:4', '4:3', '9:16', '16:9']);
    assert.deepEqual(await values('图片尺寸'), ['1K', '2K', '4K']);
    assert.equal(await page.getByText(/视频时长/).count(), 0);
    assert.equal(await page.getByRole('switch').count(), 0);
    await page.getByLabel('画面比例').selectOption('1:1');
    await page.getByLabel('图片尺寸').selectOption('2K');
    await page.getByLabel('提示词 *').fill('一盏纸灯笼挂在雪夜的屋檐下');
    await screenshot(page, 'create-image-provider-1280x800-dark');
    await page.getByRole('button', { name: '提交任务' }).click();
    await page.getByText('任务提交成功', { exact: true }).waitFor();
    const { items } = await program.api('GET', '/api/tasks', { key });
    assert.equal(items[0].provider.name, 'geminiimg');
    assert.equal(items[0].aspectRatio, '1:1');
    assert.deepEqual(errors, []);
    await close();
  });

  test('Ctrl+Enter submits; more images than the channel takes are named, not silently dropped', async () => {
    const key = uniqueKey('keys');
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/create');
    await initialised(page);
    await page.getByLabel('选择渠道').selectOption('sora2z');
    await chooseFiles(page, [pngFile('a.png', [200, 40, 40]), pngFile('b.png', [40, 200, 40]), pngFile('c.png', [40, 40, 200])]);
    await page.getByText('成功上传 1 张图片', { exact: true }).waitFor();
    await page.getByText('当前渠道最多 1 张参考图片，其余 2 张未添加').waitFor();
    await page.getByAltText('参考图 1').waitFor();
    assert.equal(await page.getByAltText('参考图 2').count(), 0);

    await page.getByLabel('提示词 *').fill('潮水退去后的沙滩');
    await page.getByLabel('提示词 *').press('Control+Enter');
    await page.getByText('任务提交成功', { exact: true }).waitFor();
    await page.waitForURL(/\/tasks$/);
    await waitFor(async () => (await program.api('GET', '/api/tasks', { key })).items.length === 1, { what: 'the task' });
    assert.deepEqual(errors, []);
    await close();
  });

  test('toasts stack without overlapping; Escape on a dialog gives the focus back to its button', async () => {
    const { page, errors, close } = await openPage(browser, { apiKey: uniqueKey('dialogs') });
    await page.goto(program.baseUrl + '/create');
    await initialised(page);
    await page.getByLabel('选择渠道').selectOption('sora2m');
    for (const name of ['a.txt', 'b.txt', 'c.txt'])
      await chooseFiles(page, [{ name, mimeType: 'text/plain', buffer: Buffer.from('x') }]);
    await chooseFiles(page, [pngFile('shown.png', [90, 90, 200])]);
    await page.getByText('成功上传 1 张图片', { exact: true }).waitFor();
    // The toasts slide into their places: judge the stack once they have stopped moving.
    const settled = await page.waitForFunction(() => {
      const toasts = [...document.querySelectorAll('[data-sonner-toast][data-visible="true"]')];
      if (toasts.some((t) => t.getAnimations({ subtree: true }).some((a) => a.playState === 'running'))) return null;
      const boxes = toasts.map((t) => t.getBoundingClientRect()).sort((a, b) => a.top - b.top);
      return boxes.map((r) => ({ top: r.top, bottom: r.bottom }));
    }, null, { timeout: 5000 }).then((handle) => handle.jsonValue());
    assert.ok(settled.length >= 2, `toasts shown: ${settled.length}`);
    for (let i = 1; i < settled.length; i++) assert.ok(settled[i].top >= settled[i - 1].bottom - 1, 'toasts overlap');
    await screenshot(page, 'toasts-1280x800-dark');

    const dialogs = [
      [page.getByRole('button', { name: 'API Key', exact: true }), 'API Key 设置'],
      [page.getByAltText('参考图 1').locator('xpath=ancestor::button[1]'), null],
    ];
    for (const [opener, title] of dialogs) {
      await opener.focus();
      await page.keyboard.press('Enter');
      const dialog = title ? page.getByRole('dialog', { name: title }) : page.getByRole('dialog');
      await dialog.waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'hidden' });
      // The focus may come back a frame after the dialog has gone.
      const back = await page.waitForFunction((el) => el === document.activeElement, await opener.elementHandle(),
        { timeout: 2000 }).then(() => true, () => false);
      assert.ok(back, `focus back on the opener of ${title ?? 'the preview'}`);
    }
    assert.deepEqual(errors, []);
    await close();
  });
});
