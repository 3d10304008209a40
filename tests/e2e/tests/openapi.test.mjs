import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { openApiChecker } from '../lib/openapi.mjs';
import { startProgram, waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==',
  'base64',
);
const VIDEO = { provider: 'sora2m', model: 'sora-2', duration: 10, aspectRatio: '16:9' };
// The Z channel's jobs end as failed, which gives the queue's retry of failed tasks its work.
const FAILING = { provider: 'sora2z', model: 'sora-2-all', duration: 10, aspectRatio: '9:16' };

describe('the OpenAPI description against the real program', () => {
  let program, doc, checker;
  before(async () => {
    program = await startProgram({ mockArgs: ['--fail', 'z:job-fails'] });
    const res = await fetch(program.baseUrl + '/api/openapi.json');
    assert.equal(res.status, 200);
    doc = await res.json();
    checker = openApiChecker(doc);
  });
  after(() => program?.stop());

  // Sends one request and checks its answer against the description; gives status and body.
  async function call(method, path, { key, body, form, expect } = {}) {
    const headers = {};
    if (key) headers['X-API-Key'] = key;
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    const res = await fetch(program.baseUrl + path, {
      method, headers, body: form ?? (body === undefined ? undefined : JSON.stringify(body)),
    });
    const text = await res.text();
    if (expect) assert.equal(res.status, expect, `${method} ${path}: ${text.slice(0, 300)}`);
    checker.check(method, path, res.status, res.headers.get('content-type') ?? '', text);
    return { status: res.status, json: () => JSON.parse(text) };
  }

  test('every example in the description fits its schema', () => {
    assert.deepEqual(checker.checkExamples(), []);
  });

  test('the answers of every route fit the description', async () => {
    const key = uniqueKey('openapi');
    await call('GET', '/healthz', { expect: 200 });
    await call('GET', '/api/openapi.json', { expect: 200 });
    await call('GET', '/settings', { expect: 200 });
    await call('GET', '/settings/configured', { expect: 200 });
    await call('GET', '/settings/defaults', { expect: 200 });
    await call('POST', '/settings', { body: {}, expect: 200 });
    await call('POST', '/settings', { body: { serverPort: 'x' }, expect: 400 });
    await call('POST', '/system/open-folder', { body: {}, expect: 400 });
    await call('GET', '/ws', { expect: 400 });

    // A webhook receiver on the loopback interface, checking the signature of what comes.
    const received = [];
    const receiver = createServer((req, res) => {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        received.push({ body, signature: req.headers['x-reelvane-signature'] });
        res.writeHead(204).end();
      });
    });
    await new Promise((r) => receiver.listen(0, '127.0.0.1', r));
    const hook = { url: `http://127.0.0.1:${receiver.address().port}/hook`, events: ['task_completed'], format: 'json', secret: 'hook-secret-123' };
    await call('POST', '/settings', { body: { webhooks: [hook] }, expect: 200 });
    const [saved] = (await call('GET', '/settings', { expect: 200 })).json().webhooks;
    assert.equal(saved.secret, 'hook****-123');
    await call('POST', '/settings', { body: { webhooks: [{ url: `${program.baseUrl}/settings` }] }, expect: 400 });
    const tested = (await call('POST', '/settings/webhooks/test', { body: saved, expect: 200 })).json();
    assert.deepEqual(tested, { success: true, status: 204 });
    assert.equal(received[0].signature, 'sha256=' + createHmac('sha256', hook.secret).update(received[0].body).digest('hex'));
    assert.equal(JSON.parse(received[0].body).event, 'test');
    const { results } = (await call('GET', '/settings/webhooks/results', { expect: 200 })).json();
    assert.equal(results[0].id, saved.id);
    await call('POST', '/settings/webhooks/test', { body: { url: 'ftp://x' }, expect: 400 });

    await call('POST', '/api/tasks/submit', { body: { ...VIDEO, prompt: 'no key' }, expect: 401 });
    await call('POST', '/api/tasks/submit', { key, body: { provider: 'sora2m' }, expect: 400 });
    const refused = await call('POST', '/api/tasks/submit', { key, body: { ...VIDEO, provider: 'nope', prompt: 'x' }, expect: 200 });
    assert.equal(refused.json().success, false);
    const video = (await call('POST', '/api/tasks/submit', { key, body: { ...VIDEO, prompt: '海边的日落' }, expect: 200 })).json();
    assert.ok(video.success, JSON.stringify(video));
    const batch = (await call('POST', '/api/tasks/batch', {
      key,
      expect: 200,
      body: [
        { provider: 'geminiimg', model: 'gemini-3-pro-image-preview', prompt: '一只红狐狸', aspectRatio: '1:1' },
        { ...VIDEO, prompt: '雨后的石板路' },
      ],
    })).json();
    assert.equal(batch.successCount, 2);
    const [, cancelMe] = batch.results.map((r) => r.taskId);
    const failing = (await call('POST', '/api/tasks/submit', { key, body: { ...FAILING, prompt: '会失败的' }, expect: 200 })).json();
    assert.ok(failing.success, JSON.stringify(failing));

    // A task that has run its whole course shows the most fields.
    await waitFor(async () => (await program.task(key, video.taskId)).downloadStatus === 'completed', { what: 'the download' });
    const done = (await call('GET', `/api/tasks/${video.taskId}`, { key, expect: 200 })).json();
    await call('GET', '/api/tasks/nope', { key, expect: 404 });
    await call('GET', '/api/tasks?limit=50', { key, expect: 200 });
    await call('GET', '/api/tasks?limit=x', { key, expect: 400 });
    await call('GET', '/api/stats', { key, expect: 200 });
    await call('GET', '/api/providers', { key, expect: 200 });
    await call('GET', '/api/providers/config', { key, expect: 200 });
    await call('GET', '/api/estimates', { key, expect: 200 });
    await call('GET', '/api/tasks/export.csv', { key, expect: 200 });
    await call('POST', '/api/tasks/export.csv', { key, body: { ids: [video.taskId] }, expect: 200 });

    await call('POST', `/api/tasks/${video.taskId}/poll`, { key, expect: 200 });
    await call('POST', '/api/tasks/nope/poll', { key, expect: 500 });
    await call('POST', `/api/tasks/${video.taskId}/download`, { key, expect: 200 });
    await call('POST', `/api/tasks/${video.taskId}/cancel`, { key, expect: 409 });
    await call('POST', '/api/tasks/nope/cancel', { key, expect: 404 });
    await call('POST', `/api/tasks/${video.taskId}/retry`, { key, expect: 409 });
    const cancelled = await call('POST', `/api/tasks/${cancelMe}/cancel`, { key });
    if (cancelled.status === 200) await call('POST', `/api/tasks/${cancelMe}/retry`, { key, expect: 200 });

    const form = new FormData();
    form.append('file', new Blob([PNG], { type: 'image/png' }), 'ref.png');
    const upload = (await call('POST', '/api/images/upload', { key, form, expect: 200 })).json();
    await call('POST', '/api/images/upload', { key, form: new FormData(), expect: 400 });
    await call('POST', '/api/images/rehost', { key, body: { localUrl: upload.localUrl }, expect: 200 });
    await call('POST', '/api/images/rehost', { key, body: {}, expect: 400 });
    await call('POST', '/api/images/rehost', { key, body: { localUrl: '/images/missing.png' }, expect: 404 });

    const videoFile = done.localVideoPath.split('/').pop();
    await call('GET', `/videos/${encodeURIComponent(videoFile)}`, { expect: 200 });
    await call('HEAD', `/videos/${encodeURIComponent(videoFile)}`, { expect: 200 });
    await call('GET', '/videos/missing.mp4', { expect: 404 });
    await call('GET', upload.localUrl, { expect: 200 });
    await call('HEAD', upload.localUrl, { expect: 200 });
    if (done.localThumbPath) {
      const thumb = `/thumbnails/${encodeURIComponent(done.localThumbPath.split('/').pop())}`;
      await call('GET', thumb, { expect: 200 });
      await call('HEAD', thumb, { expect: 200 });
    }

    // Marks, tags, the files' space and their clean-up, costs.
    const marked = (await call('PATCH', `/api/tasks/${video.taskId}`, { key, body: { starred: true, tags: ['日落'] }, expect: 200 })).json();
    assert.deepEqual([marked.starred, marked.tags], [true, ['日落']]);
    await call('PATCH', `/api/tasks/${video.taskId}`, { key, body: { tags: [''] }, expect: 400 });
    await call('PATCH', `/api/tasks/${video.taskId}`, { key, body: { prompt: '改' }, expect: 409 });
    await call('PATCH', '/api/tasks/nope', { key, body: { starred: true }, expect: 404 });
    await call('GET', '/api/tasks?starred=1&tag=%E6%97%A5%E8%90%BD', { key, expect: 200 });
    await call('GET', '/api/tags', { key, expect: 200 });
    await call('GET', '/api/storage', { key, expect: 200 });
    await call('POST', '/api/cleanup', { key, body: { keepBytes: 0, dryRun: true }, expect: 200 });
    await call('POST', '/api/cleanup', { key, body: { olderThanDays: -1 }, expect: 400 });
    await call('GET', '/settings/costs', { expect: 200 });
    await call('POST', '/settings/costs', { body: { unit: '元', prices: { sora2m: { 'sora-2': 0.5 } } }, expect: 200 });
    await call('POST', '/settings/costs', { body: { dailyBudget: -1 }, expect: 400 });
    await call('POST', '/api/costs/estimate', { key, body: { rows: [{ ...VIDEO }, { provider: 'nope', model: 'x' }] }, expect: 200 });
    await call('POST', '/api/costs/estimate', { key, body: {}, expect: 400 });
    await call('GET', '/api/spend', { key, expect: 200 });

    // The queue, paused first so that what is queued stays queued while it is looked at.
    await call('POST', '/api/queue', { body: [{ ...VIDEO, prompt: 'no key' }], expect: 401 });
    await call('POST', '/api/queue/pause', { key, expect: 200 });
    await call('POST', '/api/queue/pause', { key, body: { provider: 'sora2z' }, expect: 200 });
    await call('POST', '/api/queue/pause', { key, body: { provider: 'nope' }, expect: 400 });
    const paused = (await call('GET', '/api/queue', { key, expect: 200 })).json();
    assert.deepEqual([paused.paused, paused.pausedProviders], [true, ['sora2z']]);
    await call('POST', '/api/queue', { key, body: [], expect: 400 });
    await call('POST', '/api/queue', { key, body: [{ ...VIDEO, prompt: 'x' }, { provider: 'sora2m' }], expect: 400 });
    const queued = (await call('POST', '/api/queue', {
      key,
      expect: 200,
      body: [{ ...VIDEO, prompt: '排队的第一个' }, { ...VIDEO, prompt: '排队的第二个' }, { ...VIDEO, provider: 'nope', prompt: 'x' }],
    })).json();
    assert.deepEqual([queued.total, queued.queuedCount, queued.failedCount], [3, 2, 1]);
    const [first, second] = queued.results.map((r) => r.taskId);

    await call('POST', `/api/tasks/${second}/move`, { key, body: { to: 'front' }, expect: 200 });
    await call('POST', `/api/tasks/${second}/move`, { key, body: { to: 'middle' }, expect: 400 });
    await call('POST', `/api/tasks/${video.taskId}/move`, { key, body: { to: 'back' }, expect: 409 });
    await call('POST', '/api/tasks/nope/move', { key, body: { to: 'back' }, expect: 404 });
    const listed = (await call('GET', '/api/tasks?status=queued', { key, expect: 200 })).json().items;
    assert.deepEqual(listed.map((t) => [t.id, t.status, t.queuePosition]).sort((a, b) => a[2] - b[2]),
      [[second, 'queued', 1], [first, 'queued', 2]]);

    const edited = (await call('PATCH', `/api/tasks/${first}`, { key, body: { prompt: '改过的', duration: 15, storyboard: true }, expect: 200 })).json();
    assert.deepEqual([edited.prompt, edited.duration, edited.storyboard, edited.queuePosition], ['改过的', 15, true, 2]);
    const refusedEdit = (await call('PATCH', `/api/tasks/${first}`, { key, body: { duration: 7 }, expect: 400 })).json();
    assert.match(refusedEdit.error, /时长/);
    await call('PATCH', `/api/tasks/${first}`, { key, body: { duration: 'long' }, expect: 400 });
    await call('PATCH', `/api/tasks/${video.taskId}`, { key, body: { prompt: 'x' }, expect: 409 });
    await call('PATCH', '/api/tasks/nope', { key, body: { prompt: 'x' }, expect: 404 });
    await call('POST', `/api/tasks/${first}/cancel`, { key, expect: 200 });
    assert.equal((await program.task(key, first)).status, 'cancelled');

    await waitFor(async () => (await program.task(key, failing.taskId)).status === 'failed', { what: 'the failing task' });
    await call('POST', '/api/tasks/retry-failed', { key, body: { provider: 'nope' }, expect: 400 });
    const retried = (await call('POST', '/api/tasks/retry-failed', { key, body: { provider: 'sora2z' }, expect: 200 })).json();
    assert.equal(retried.count, 1);
    await call('POST', '/api/tasks/retry-failed', { key, expect: 200 });
    const stats = (await call('GET', '/api/stats', { key, expect: 200 })).json();
    assert.equal(stats.queued, 2);

    // The whole queue resumes; the provider paused on its own stays paused.
    await call('POST', '/api/queue/resume', { key, body: { provider: 'nope' }, expect: 400 });
    await call('POST', '/api/queue/resume', { key, expect: 200 });
    await waitFor(async () => (await program.task(key, second)).status !== 'queued', { what: 'the queue to send' });
    const resumed = (await call('GET', '/api/queue', { key, expect: 200 })).json();
    assert.deepEqual([resumed.paused, resumed.pausedProviders, resumed.queued], [false, ['sora2z'], 1]);
    await call('POST', '/api/queue/resume', { key, body: { provider: 'sora2z' }, expect: 200 });

    await call('DELETE', `/api/tasks/${video.taskId}`, { key, expect: 200 });
    await call('DELETE', '/api/tasks/nope', { key, expect: 404 });
    await call('DELETE', '/api/tasks', { key, expect: 200 });
    // The finished video task reached the webhook too, once.
    await waitFor(() => received.some((r) => JSON.parse(r.body).event === 'task_completed'), { what: 'the webhook' });
    const completed = received.filter((r) => JSON.parse(r.body).event === 'task_completed').map((r) => JSON.parse(r.body));
    assert.equal(completed.filter((b) => b.taskId === video.taskId).length, 1);
    assert.equal(completed.find((b) => b.taskId === video.taskId).localFile, done.localVideoPath);
    receiver.close();

    const missed = checker.operations().filter((op) => !checker.covered.has(op));
    if (missed.length) console.log(`operations not called here: ${missed.join(', ')}`);
  });
});

describe('the API docs page', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  // Everything the page asks for, so a renderer reaching outside or loading on other pages shows.
  async function visit(route, options) {
    const opened = await openPage(browser, options);
    const requests = [];
    opened.page.on('request', (r) => requests.push(r.url()));
    await opened.page.goto(program.baseUrl + route);
    return { ...opened, requests };
  }

  test('renders every route of the description from the program alone, key filled in', async () => {
    const key = uniqueKey('docs');
    for (const [viewport, colorScheme, name] of [[desktop, 'dark', 'api-docs-desktop-dark'], [phone, 'light', 'api-docs-phone-light']]) {
      const { page, errors, requests, close } = await visit('/api-docs', { viewport, colorScheme, apiKey: key });
      const docs = page.getByTestId('api-description');
      await docs.getByText('/api/tasks/submit').first().waitFor();
      await docs.getByText('/settings/defaults').first().waitFor();
      // The stored key is the one "Try it out" sends.
      await docs.getByRole('button', { name: /authorize/i }).first().waitFor();
      assert.ok(await page.evaluate(() => document.querySelector('.auth-wrapper .authorize.locked') !== null),
        'the key scheme is not filled in');
      await screenshot(page, name);
      assert.deepEqual(requests.filter((u) => !u.startsWith(program.baseUrl) && !/^(data|blob):/.test(u)), []);
      assert.deepEqual(errors, []);
      await close();
    }
  });

  test('the renderer is loaded by the docs page only', async () => {
    for (const route of ['/', '/create', '/batch', '/tasks', '/preferences']) {
      const { page, requests, close } = await visit(route, { apiKey: uniqueKey('docs') });
      await page.waitForLoadState('networkidle');
      assert.deepEqual(requests.filter((u) => /swagger/i.test(u)), [], route);
      await close();
    }
  });
});
