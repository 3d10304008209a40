import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

describe('webhooks on the settings page', () => {
  let program, browser, receiver;
  const received = [];
  programAndBrowser({}, (started) => ({ program, browser } = started));
  before(async () => {
    receiver = createServer((req, res) => {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        received.push({ body, headers: req.headers });
        res.writeHead(200).end('ok');
      });
    });
    await new Promise((r) => receiver.listen(0, '127.0.0.1', r));
  });
  after(() => receiver?.close());

  test('a target is added, refused when it points at the program, saved, tested and shows its result', async () => {
    const hook = `http://127.0.0.1:${receiver.address().port}/ntfy-topic`;
    for (const [viewport, colorScheme, language, name] of [[desktop, 'dark', undefined, 'webhooks-desktop-dark'], [phone, 'light', 'en', 'webhooks-phone-light']]) {
      received.length = 0;
      await program.api('POST', '/settings', { body: { webhooks: [] } });
      const { page, errors, close } = await openPage(browser, { viewport, colorScheme, language, apiKey: uniqueKey('hooks') });
      const zh = language !== 'en';
      await page.goto(program.baseUrl + '/preferences');
      await page.getByRole('button', { name: zh ? '添加 Webhook' : 'Add webhook' }).click();
      const row = page.getByTestId('webhook-row');
      const url = row.getByLabel(zh ? '地址' : 'Address');
      await url.fill('ftp://example.com');
      await row.getByText(zh ? '只支持 http:// 或 https:// 开头的地址' : 'Only addresses starting with http:// or https://').waitFor();

      await url.fill(`${program.baseUrl}/settings`);
      await page.getByRole('button', { name: zh ? '保存 Webhook' : 'Save webhooks' }).click();
      await page.getByRole('alert').filter({ hasText: zh ? '指向本程序自身' : '指向本程序自身' }).waitFor();

      await url.fill(hook);
      await row.getByLabel(zh ? '格式' : 'Format').selectOption('ntfy');
      await row.getByLabel(zh ? '队列暂停' : 'Queue paused').check();
      await row.getByLabel(zh ? '密钥（可选）' : 'Secret (optional)').fill('a-long-secret-9876');
      await page.getByRole('button', { name: zh ? '保存 Webhook' : 'Save webhooks' }).click();
      await page.getByText(zh ? 'Webhook 已保存' : 'Webhooks saved').first().waitFor();
      const settings = await program.api('GET', '/settings');
      assert.equal(settings.webhooks.length, 1);
      assert.equal(settings.webhooks[0].secret, 'a-lo****9876');
      assert.deepEqual(settings.webhooks[0].events, ['task_completed', 'task_failed', 'queue_paused']);
      await waitFor(async () => (await row.getByLabel(zh ? '密钥（可选）' : 'Secret (optional)').inputValue()) === 'a-lo****9876', { what: 'the masked secret' });

      await row.getByRole('button', { name: zh ? '发送测试' : 'Send test' }).click();
      await row.getByTestId('webhook-result').getByText(zh ? '成功（HTTP 200）' : 'Delivered (HTTP 200)').waitFor();
      assert.equal(received.length, 1);
      // The masked secret the page sent back stands for the stored one, which signed the body.
      assert.equal(received[0].headers['x-reelvane-signature'],
        'sha256=' + createHmac('sha256', 'a-long-secret-9876').update(received[0].body).digest('hex'));
      assert.equal(received[0].headers.title, 'Reelvane: test');
      await row.scrollIntoViewIfNeeded();
      await screenshot(page, name);
      assert.deepEqual(errors, []);
      await close();
    }
  });
});
