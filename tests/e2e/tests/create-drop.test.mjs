import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { png } from '../lib/files.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const initialised = (page) => page.locator('form[data-initialised="true"]').waitFor();

// Drags a file made from `bytes` over the create page and drops it on the prompt card, outside the
// image area, as a file dragged from the file manager arrives.
function dropFile(page, { name, type, bytes }) {
  return page.getByText('创意描述', { exact: true }).evaluate((target, f) => {
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
    for (const kind of ['dragenter', 'dragover', 'drop'])
      target.dispatchEvent(new DragEvent(kind, { dataTransfer: data, bubbles: true, cancelable: true }));
  }, { name, type, b64: bytes.toString('base64') });
}

// What the form shows; the duration only where the channel has one.
async function formValues(page) {
  const duration = page.getByLabel('视频时长');
  return {
    prompt: await page.getByLabel('提示词 *').inputValue(),
    provider: await page.getByLabel('选择渠道').inputValue(),
    model: await page.getByLabel('模型').inputValue(),
    duration: (await duration.count()) ? await duration.inputValue() : undefined,
    aspectRatio: await page.getByLabel('画面比例').inputValue(),
  };
}

describe('create page: a dropped work fills the form', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  // Sends a task, waits until its file is downloaded, and answers the file and its sidecar.
  async function finishedFiles(key, prompt, options) {
    const { taskId } = await program.submit(key, prompt, options);
    const task = await program.finished(key, taskId);
    const file = resolve(program.dir, task.localVideoPath);
    return { file: await readFile(file), sidecar: await readFile(`${file}.json`), name: file.split('/').pop() };
  }

  test('the video the program wrote and the sidecars beside a video and a picture each fill the form', async () => {
    const key = uniqueKey('drop');
    const video = { prompt: '灯塔下的海浪在月光中翻涌', provider: 'sora2m', model: 'sora-2', duration: '15', aspectRatio: '9:16' };
    const picture = { prompt: '一盏纸灯笼挂在雪夜的屋檐下', provider: 'geminiimg', model: 'gemini-3-pro-image-preview', duration: undefined, aspectRatio: '3:4' };
    const videoFiles = await finishedFiles(key, video.prompt, { provider: video.provider, model: video.model, duration: 15, aspectRatio: video.aspectRatio });
    const pictureFiles = await finishedFiles(key, picture.prompt, { provider: picture.provider, model: picture.model, aspectRatio: picture.aspectRatio, duration: undefined });
    assert.match(videoFiles.name, /\.mp4$/);

    const drops = [
      ['video sidecar', video, { name: `${videoFiles.name}.json`, type: 'application/json', bytes: videoFiles.sidecar }],
      ['video', video, { name: videoFiles.name, type: 'video/mp4', bytes: videoFiles.file }],
      ['picture sidecar', picture, { name: `${pictureFiles.name}.json`, type: 'application/json', bytes: pictureFiles.sidecar }],
    ];
    for (const [what, expected, file] of drops) {
      // A page of its own for each file, so that each starts from the page's defaults.
      const { page, errors, close } = await openPage(browser, { apiKey: key });
      await page.goto(program.baseUrl + '/create');
      await initialised(page);
      assert.notEqual((await formValues(page)).prompt, expected.prompt);
      await dropFile(page, file);
      await page.getByText('已从文件读取参数', { exact: true }).waitFor();
      assert.deepEqual(await formValues(page), expected, what);
      if (what === 'video') await screenshot(page, 'create-drop-filled-1280x800-dark');
      assert.deepEqual(errors, [], what);
      await close();
    }

    const { page, close } = await openPage(browser, { apiKey: key, viewport: phone, colorScheme: 'light', theme: 'light' });
    await page.goto(program.baseUrl + '/create');
    await initialised(page);
    await dropFile(page, { name: `${pictureFiles.name}.json`, type: 'application/json', bytes: pictureFiles.sidecar });
    await page.getByText('已从文件读取参数', { exact: true }).waitFor();
    await screenshot(page, 'create-drop-filled-390x844-light');
    await close();
  });

  test('a file without readable parameters says so and leaves the form as it was', async () => {
    const key = uniqueKey('drop-none');
    // The gateway's pictures are JPEG, a format the program writes no record into: only its sidecar
    // carries the parameters.
    const picture = await finishedFiles(key, '雪山上的日出', { provider: 'geminiimg', model: 'gemini-3-pro-image-preview', aspectRatio: '1:1', duration: undefined });
    assert.match(picture.name, /\.jpe?g$/);
    const { page, errors, close } = await openPage(browser, { apiKey: key, viewport: desktop, colorScheme: 'light', theme: 'light' });
    await page.goto(program.baseUrl + '/create');
    await initialised(page);
    await page.getByLabel('选择渠道').selectOption('sora2m');
    await page.getByLabel('画面比例').selectOption('9:16');
    await page.getByLabel('提示词 *').fill('自己写的提示词');
    const before = await formValues(page);

    const files = [
      ['plain text', { name: 'notes.txt', type: 'text/plain', bytes: Buffer.from('一些笔记，没有参数') }],
      ['downloaded JPEG picture', { name: picture.name, type: 'image/jpeg', bytes: picture.file }],
      ['picture without a text chunk', { name: 'plain.png', type: 'image/png', bytes: png(16, 9, [30, 90, 160]) }],
      ['JSON without a prompt', { name: 'other.json', type: 'application/json', bytes: Buffer.from('{"provider":"sora2z","duration":10}') }],
      ['an MP4 header and nothing else', { name: 'cut.mp4', type: 'video/mp4', bytes: Buffer.from('000000186674797069736f6d0000020069736f6d69736f32', 'hex') }],
    ];
    for (const [what, file] of files) {
      await dropFile(page, file);
      const notice = page.getByText('文件中没有可用的生成参数', { exact: true });
      await notice.first().waitFor();
      assert.deepEqual(await formValues(page), before, what);
      if (what === 'plain text') await screenshot(page, 'create-drop-nothing-1280x800-light');
      // The notice goes before the next file, so that each one is seen to answer.
      await waitFor(async () => (await notice.count()) === 0, { timeoutMs: 15000, what: 'the notice to go' });
    }
    assert.deepEqual(errors, []);
    await close();

    const narrow = await openPage(browser, { apiKey: key, viewport: phone });
    await narrow.page.goto(program.baseUrl + '/create');
    await initialised(narrow.page);
    await dropFile(narrow.page, files[0][1]);
    await narrow.page.getByText('文件中没有可用的生成参数', { exact: true }).waitFor();
    await screenshot(narrow.page, 'create-drop-nothing-390x844-dark');
    await narrow.close();
  });
});
