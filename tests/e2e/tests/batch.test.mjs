import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { csvFile, png } from '../lib/files.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const csvInput = (page) => page.locator('input[type=file][accept=".csv,text/csv"]');
const imagesInput = (page) => page.locator('input[type=file][multiple]');
const toast = (page, text) => page.locator('[data-sonner-toast]').getByText(text, { exact: true }).first();
const statusOf = (page, prompt) => page.locator('tr', { hasText: prompt }).locator('[data-status]');

async function openBatch(browser, program, options = {}) {
  const opened = await openPage(browser, options);
  const batchCalls = [];
  opened.page.on('request', (r) => {
    if (r.url().endsWith('/api/queue') && r.method() === 'POST') batchCalls.push(JSON.parse(r.postData()));
  });
  await opened.page.goto(program.baseUrl + '/batch');
  await opened.page.getByText('默认参数', { exact: true }).waitFor();
  return { ...opened, batchCalls };
}

describe('batch page', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  const tasksOf = async (key) => (await program.api('GET', '/api/tasks?limit=100', { key })).items ?? [];

  test('a CSV of five rows with a blank prompt becomes four queued tasks, and the page offers the tasks page', async () => {
    const key = uniqueKey('csv');
    const { page, errors, close, batchCalls } = await openBatch(browser, program, { apiKey: key });
    await csvInput(page).setInputFiles(csvFile('tasks.csv', [
      'prompt,duration,aspectRatio,imageUrl,style',
      '"雨后的竹林, 水珠滑落",15,16:9,,comic',
      '   ,10,9:16,,',
      '清晨的港口渔船出海,abc,,,',
      '沙漠中的骆驼商队,0,9:16,,anime',
      '深海里发光的水母,,,,',
    ]));
    await toast(page, '成功导入 4 条任务').waitFor();
    await page.getByText('任务列表 (4)', { exact: true }).waitFor();
    await page.getByText('待提交 4', { exact: true }).waitFor();

    // A row added by hand and left empty is shown as such and never sent.
    await page.getByRole('button', { name: '添加', exact: true }).click();
    await page.getByRole('dialog').getByText('编辑任务', { exact: true }).waitFor();
    await page.getByRole('button', { name: '取消', exact: true }).click();
    await page.getByText('未填写', { exact: true }).waitFor();

    await page.getByRole('button', { name: '批量提交 (5)' }).click();
    await toast(page, '已加入队列 4 个任务').waitFor();
    const notice = page.getByTestId('queued-notice');
    await notice.getByText('任务将在后台依次发送，现在可以关闭此页面。').waitFor();
    await page.waitForTimeout(4500); // the toasts fade
    await screenshot(page, 'batch-queued-wide-dark');
    await page.waitForTimeout(2500);
    assert.match(page.url(), /\/batch$/, 'the page stays until the user chooses to go');
    await notice.getByRole('link', { name: '前往任务列表' }).click();
    await page.waitForURL(/\/tasks$/, { timeout: 5000 });

    assert.equal(batchCalls.length, 1);
    assert.deepEqual(batchCalls[0], [
      { provider: 'sora2m', model: 'sora-2', prompt: '雨后的竹林, 水珠滑落', duration: 15, aspectRatio: '16:9', imageUrls: [], style: 'comic', watermark: false },
      { provider: 'sora2m', model: 'sora-2', prompt: '清晨的港口渔船出海', duration: 10, aspectRatio: '9:16', imageUrls: [], watermark: false },
      { provider: 'sora2m', model: 'sora-2', prompt: '沙漠中的骆驼商队', duration: 10, aspectRatio: '9:16', imageUrls: [], style: 'anime', watermark: false },
      { provider: 'sora2m', model: 'sora-2', prompt: '深海里发光的水母', duration: 10, aspectRatio: '9:16', imageUrls: [], watermark: false },
    ]);
    const stored = await tasksOf(key);
    assert.deepEqual(stored.map((t) => t.status === 'failed').filter(Boolean), []);
    assert.equal(stored.length, 4);
    assert.deepEqual(errors, []);
    await close();
  });

  test('one image upload failing out of three rows: two rows are sent, the third shows why', async () => {
    const key = uniqueKey('upload');
    const { page, errors, close, batchCalls } = await openBatch(browser, program, { apiKey: key });
    // The server is asked for every upload except the one of 2.png, which fails as a full disk would.
    await page.route('**/api/images/upload', async (route) => {
      if (route.request().postDataBuffer().includes('filename="2.png"')) {
        await new Promise((r) => setTimeout(r, 1500)); // long enough to see the upload phase
        return route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ success: false, error: '保存文件失败' }) });
      }
      return route.continue();
    });
    await csvInput(page).setInputFiles(csvFile('three.csv', ['prompt', '第一段：晨光', '第二段：正午', '第三段：黄昏']));
    await toast(page, '成功导入 3 条任务').waitFor();
    await imagesInput(page).setInputFiles([
      { name: '3.png', mimeType: 'image/png', buffer: png(64, 64, [40, 90, 200]) },
      { name: '1.png', mimeType: 'image/png', buffer: png(64, 64, [220, 160, 30]) },
      { name: '2.png', mimeType: 'image/png', buffer: png(64, 64, [200, 50, 80]) },
    ]);
    await toast(page, '成功关联 3 张图片').waitFor();
    assert.equal(await page.getByText('本地', { exact: true }).count(), 3);

    await page.getByRole('button', { name: '批量提交 (3)' }).click();
    await page.getByText('上传图片中...', { exact: true }).waitFor();
    await page.getByRole('button', { name: '提交中...' }).waitFor();
    assert.ok(await page.getByRole('button', { name: '清空', exact: true }).isDisabled());
    await screenshot(page, 'batch-uploading-wide-dark');
    // The counts persist where the toast (gone after a few seconds) may be missed on a busy machine.
    await page.getByText('成功 2', { exact: true }).waitFor();
    assert.equal(await statusOf(page, '第二段').getAttribute('title'), '图片上传失败: 保存文件失败');
    assert.equal(await statusOf(page, '第一段').textContent(), '成功');
    assert.equal(await statusOf(page, '第三段').textContent(), '成功');
    await page.getByRole('button', { name: '重试失败' }).waitFor();
    await page.getByText('失败 1', { exact: true }).waitFor();

    assert.equal(batchCalls.length, 1);
    assert.deepEqual(batchCalls[0].map((r) => r.prompt), ['第一段：晨光', '第三段：黄昏']);
    for (const r of batchCalls[0]) assert.match(r.imageUrls[0], /^http:\/\/127\.0\.0\.1:\d+\//);
    await page.waitForTimeout(2500);
    assert.match(page.url(), /\/batch$/, 'a run with a failure stays on the page');
    await screenshot(page, 'batch-results-wide-dark');
    assert.deepEqual(errors.filter((e) => !e.includes('500')), []);
    await close();
  });

  test('a batch the server refuses whole marks every sent row failed with its text', async () => {
    const key = uniqueKey('refused');
    const { page, errors, close } = await openBatch(browser, program, { apiKey: key });
    // A prompt over 2000 characters fails the server's check of the whole batch.
    await csvInput(page).setInputFiles(csvFile('long.csv', ['prompt', '一条正常的提示词', '长'.repeat(2001)]));
    await toast(page, '成功导入 2 条任务').waitFor();
    await page.getByRole('button', { name: '批量提交 (2)' }).click();
    await toast(page, '批量提交失败').waitFor();
    const text = await page.locator('[data-sonner-toast]', { hasText: '批量提交失败' }).textContent();
    assert.match(text, /CreateTaskRequest\.Prompt/);
    await page.getByText('失败 2', { exact: true }).waitFor();
    const title = await statusOf(page, '一条正常的提示词').getAttribute('title');
    assert.match(title, /^\[0\]: Key: 'CreateTaskRequest\.Prompt'/);
    assert.deepEqual(await tasksOf(key), []);
    assert.deepEqual(errors.filter((e) => !e.includes('400')), []);
    await close();
  });

  test('the template downloads as batch_tasks_template.csv with a byte-order mark, the header and three rows', async () => {
    const { page, errors, close } = await openBatch(browser, program, { apiKey: uniqueKey('template') });
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: /CSV模板/ }).click()]);
    assert.equal(download.suggestedFilename(), 'batch_tasks_template.csv');
    const bytes = await readFile(await download.path());
    // Spreadsheet programs read the Chinese as UTF-8 only with the mark.
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const lines = bytes.subarray(3).toString('utf8').trimEnd().split('\n');
    assert.equal(lines[0], 'prompt,duration,aspectRatio,imageUrl,style,provider,model');
    assert.equal(lines.length, 4);
    assert.equal(lines[1], '一只可爱的小猫在阳光下玩耍,10,9:16,,,sora2m,sora-2');
    assert.equal(lines[2], '夕阳下的海边沙滩海浪轻轻拍打着岸边,15,9:16,,comic,sora2m,sora-2');
    assert.match(lines[3], /^城市夜景霓虹灯闪烁,10,16:9,https:\/\/[^,]+\.jpg,anime,sora2m,sora-2$/);
    // The template reads back as three rows.
    await csvInput(page).setInputFiles({ name: 'template.csv', mimeType: 'text/csv', buffer: await readFile(await download.path()) });
    await toast(page, '成功导入 3 条任务').waitFor();
    assert.deepEqual(errors, []);
    await close();
  });

  test('bad input: a CSV not in UTF-8, without prompt, or too long, and images the server must not see', async () => {
    const { page, errors, close } = await openBatch(browser, program, { apiKey: uniqueKey('bad') });
    let uploads = 0;
    page.on('request', (r) => r.url().endsWith('/api/images/upload') && uploads++);
    const gbk = Buffer.from([0x70, 0x72, 0x6f, 0x6d, 0x70, 0x74, 0x0d, 0x0a, 0xc4, 0xe3, 0xba, 0xc3, 0x0d, 0x0a]); // "prompt", 你好 in GBK
    const cases = [
      [{ name: 'gbk.csv', mimeType: 'text/csv', buffer: gbk }, '文件不是 UTF-8 编码，请另存为 UTF-8 后重试'],
      [csvFile('no-prompt.csv', ['title,duration', 'a,10']), '缺少必需列 prompt'],
      [csvFile('huge.csv', ['prompt', ...Array.from({ length: 50000 }, (_, i) => `第 ${i} 行`)]), '一次最多导入 5000 行，请拆分文件后分批导入'],
    ];
    for (const [file, why] of cases) {
      await csvInput(page).setInputFiles(file);
      await page.locator('[data-sonner-toast]', { hasText: 'CSV 解析失败' }).filter({ hasText: why }).waitFor();
    }
    await page.getByText('暂无任务，请通过 CSV 导入或点击"添加"按钮创建任务').waitFor();

    await csvInput(page).setInputFiles(csvFile('one.csv', ['prompt', '一只猫']));
    await toast(page, '成功导入 1 条任务').waitFor();
    await imagesInput(page).setInputFiles([
      { name: 'a.png', mimeType: 'image/png', buffer: png(8, 8, [0, 0, 0]) },
      { name: 'b.bmp', mimeType: 'image/bmp', buffer: Buffer.from('BM') },
    ]);
    await toast(page, '文件 b.bmp: 不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP').waitFor();
    // Handed over as a file on disk: ten megabytes through the driver's protocol take too long.
    const big = join(await mkdtemp(join(tmpdir(), 'batch-')), 'big.png');
    await writeFile(big, Buffer.alloc(10 * 1024 * 1024 + 1));
    await imagesInput(page).setInputFiles(big);
    await toast(page, '文件 big.png: 文件过大，最大支持 10MB').waitFor();
    assert.equal(await page.getByText('本地', { exact: true }).count(), 0);
    assert.equal(uploads, 0);
    await rm(dirname(big), { recursive: true });
    assert.deepEqual(errors, []);
    await close();
  });

  test('rows choose channel and model, are checked against their channel at import, show why, and outlive the page', async () => {
    const key = uniqueKey('rules');
    const { page, errors, close, batchCalls } = await openBatch(browser, program, { apiKey: key });
    // The defaults card offers the catalogue's video channels, each with its own models.
    await page.getByLabel('默认渠道').selectOption('sora2z');
    assert.equal(await page.getByLabel('默认模型').inputValue(), 'sora-2-all');
    await csvInput(page).setInputFiles(csvFile('rules.csv', [
      'prompt,duration,aspectRatio,provider,model',
      '九十九秒的海浪,99,9:16,sora2m,sora-2',
      '四比三的街景,10,4:3,sora2m,sora-2',
      'Z渠道二十秒的雪原,20,16:9,,',
    ]));
    await toast(page, '成功导入 3 条任务，其中 2 条需要修改').waitFor();
    const reasonOf = (prompt) => page.locator('tr', { hasText: prompt }).getByTestId('row-reason');
    assert.equal(await reasonOf('九十九秒').textContent(), '时长 99 秒不可用，可选：10、15 秒');
    assert.equal(await reasonOf('四比三').textContent(), '比例 4:3 不可用，可选：16:9、9:16');
    assert.equal(await statusOf(page, '九十九秒').textContent(), '需修改');
    await page.getByRole('button', { name: '批量提交 (1)' }).waitFor();
    await page.waitForTimeout(4500); // the toasts fade
    await screenshot(page, 'batch-invalid-rows-wide-dark');

    // Leaving the page loses nothing.
    await page.goto(program.baseUrl + '/tasks');
    await page.goto(program.baseUrl + '/batch');
    await page.getByText('任务列表 (3)', { exact: true }).waitFor();
    await toast(page, '已恢复上次未提交的 3 条任务').waitFor();

    // The dialog names the fault and offers what the channel takes.
    await page.locator('tr', { hasText: '九十九秒' }).getByRole('button', { name: '编辑' }).click();
    const dialog = page.getByRole('dialog');
    assert.equal(await dialog.getByTestId('row-problem').textContent(), '时长 99 秒不可用，可选：10、15 秒');
    await screenshot(page, 'batch-edit-invalid-wide-dark');
    await dialog.getByLabel('时长').selectOption('15');
    await dialog.getByTestId('row-problem').waitFor({ state: 'detached' });
    await dialog.getByRole('button', { name: '保存', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: '批量提交 (2)' }).click();
    await toast(page, '已加入队列 2 个任务').waitFor();
    await toast(page, '1 条任务需要修改，未提交').waitFor();
    assert.equal(batchCalls.length, 1);
    assert.deepEqual(batchCalls[0].map((r) => [r.provider, r.model, r.duration, r.aspectRatio]), [
      ['sora2m', 'sora-2', 15, '9:16'],
      ['sora2z', 'sora-2-all', 20, '16:9'],
    ]);
    await page.waitForTimeout(2500);
    assert.match(page.url(), /\/batch$/, 'a row left to fix keeps the page open');
    await page.reload();
    await page.getByText('任务列表 (3)', { exact: true }).waitFor();
    assert.equal(await statusOf(page, 'Z渠道二十秒').textContent(), '成功');
    await page.getByRole('button', { name: '清空', exact: true }).click();
    await page.reload();
    await page.getByText('任务列表 (0)', { exact: true }).waitFor();
    assert.deepEqual(errors, []);
    await close();

    const narrow = await openBatch(browser, program, { apiKey: key, viewport: phone, colorScheme: 'light', theme: 'light' });
    await csvInput(narrow.page).setInputFiles(csvFile('rules.csv', ['prompt,duration', '九十九秒的海浪，镜头缓缓推近,99']));
    await narrow.page.getByTestId('row-reason').waitFor();
    await narrow.page.waitForTimeout(4500);
    await screenshot(narrow.page, 'batch-invalid-rows-narrow-light');
    assert.deepEqual(narrow.errors, []);
    await narrow.close();
  });

  test('a page closed as soon as the queue has answered loses nothing: every row is sent once', async () => {
    const key = uniqueKey('leave');
    const { page, close } = await openBatch(browser, program, { apiKey: key });
    const prompts = Array.from({ length: 40 }, (_, i) => `离开的页面 第${i + 1}条`);
    await csvInput(page).setInputFiles(csvFile('forty.csv', ['prompt', ...prompts]));
    await toast(page, '成功导入 40 条任务').waitFor();
    const answered = page.waitForResponse((r) => r.url().endsWith('/api/queue') && r.request().method() === 'POST');
    await page.getByRole('button', { name: '批量提交 (40)' }).click();
    assert.equal((await answered).status(), 200);
    await toast(page, '已加入队列 40 个任务').waitFor();
    await close();

    // With the page gone the program sends every task by itself, each exactly once.
    const sent = await waitFor(async () => {
      const list = await tasksOf(key);
      return list.length === 40 && list.every((t) => t.status !== 'queued' && t.status !== 'pending') && list;
    }, { timeoutMs: 60_000, what: 'all forty tasks sent' });
    assert.deepEqual(sent.map((t) => t.prompt).sort(), [...prompts].sort());
    assert.deepEqual(sent.filter((t) => t.status === 'failed').map((t) => t.errorMessage), []);
    assert.ok(sent.every((t) => t.externalTaskId), 'every task reached the gateway');
    assert.equal(new Set(sent.map((t) => t.externalTaskId)).size, 40);
  });

  test('screenshots: wide and narrow, dark and light', async () => {
    for (const [name, viewport, colorScheme] of [
      ['wide-dark', desktop, 'dark'], ['wide-light', desktop, 'light'],
      ['narrow-dark', phone, 'dark'], ['narrow-light', phone, 'light'],
    ]) {
      const { page, errors, close } = await openBatch(browser, program, { apiKey: uniqueKey('shot'), viewport, colorScheme, theme: colorScheme });
      await screenshot(page, `batch-empty-${name}`);
      await csvInput(page).setInputFiles(csvFile('shots.csv', [
        'prompt,duration,aspectRatio,imageUrl,style',
        '一只可爱的小猫在阳光下玩耍，毛发在微风中轻轻摆动，镜头缓缓推近,10,9:16,,',
        '夕阳下的海边沙滩海浪轻轻拍打着岸边,15,9:16,,comic',
        '城市夜景霓虹灯闪烁,10,16:9,,anime',
        '雪山下的湖泊，晨雾缓缓散开,15,16:9,,nostalgic',
      ]));
      await toast(page, '成功导入 4 条任务').waitFor();
      await imagesInput(page).setInputFiles([
        { name: '1.png', mimeType: 'image/png', buffer: png(64, 64, [220, 160, 30]) },
        { name: '2.png', mimeType: 'image/png', buffer: png(64, 64, [40, 90, 200]) },
      ]);
      await page.getByRole('button', { name: '添加', exact: true }).click();
      await page.getByRole('dialog').getByText('编辑任务', { exact: true }).waitFor();
      await page.waitForTimeout(400);
      await screenshot(page, `batch-dialog-${name}`);
      await page.getByRole('button', { name: '取消', exact: true }).click();
      await page.waitForTimeout(4500); // the toasts fade
      await screenshot(page, `batch-table-${name}`);
      // However narrow the window, a row's status and buttons are in view without scrolling sideways.
      const table = page.getByTestId('batch-table');
      for (const part of [table.locator('[data-status]'), table.getByRole('button', { name: '编辑' }), table.getByRole('button', { name: '删除' })]) {
        const box = await part.first().boundingBox();
        assert.ok(box && box.x >= 0 && box.x + box.width <= viewport.width, `${name}: ${JSON.stringify(box)}`);
      }
      assert.deepEqual(errors, []);
      await close();
    }
  });
});
