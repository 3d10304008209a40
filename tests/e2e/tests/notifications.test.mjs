import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, revealSections, screenshot, uniqueKey } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

// Counts the notifications a page makes: the real constructor is replaced by a recorder.
function recordNotifications() {
  window.__notices = [];
  class Recorder {
    static permission = 'granted';
    static requestPermission = async () => 'granted';
    constructor(title, options) {
      window.__notices.push({ title, body: options?.body ?? '', tag: options?.tag ?? '' });
    }
  }
  Object.defineProperty(window, 'Notification', { value: Recorder, configurable: true, writable: true });
}

describe('notifications', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  async function openWithPermission(key, path = '/tasks') {
    const opened = await openPage(browser, { viewport: desktop, apiKey: key });
    await opened.page.context().grantPermissions(['notifications'], { origin: program.baseUrl });
    await opened.page.addInitScript(recordNotifications);
    await opened.page.goto(program.baseUrl + path);
    return opened;
  }

  // The card sits below the settings form and is fetched when scrolled near.
  async function showCard(page) {
    await page.getByTestId('settings-form').waitFor();
    await revealSections(page);
  }

  const notices = (page) => page.evaluate(() => window.__notices);
  const finished = async (key, id) => {
    const task = await program.task(key, id);
    return task.status === 'completed' && task.downloadStatus === 'completed';
  };

  test('a finished task is one notification, not repeated when its download ends', async () => {
    const key = uniqueKey('notify');
    const { page, errors, close } = await openWithPermission(key);
    // The page has its live connection before the task is made.
    await page.waitForTimeout(1000);
    const { taskId } = await program.submit(key, '通知一次');
    await waitFor(() => finished(key, taskId), { timeoutMs: 90000, what: 'the task and its download' });
    await page.waitForTimeout(2000);
    assert.deepEqual(await notices(page), [{ title: 'Reelvane', body: '任务已完成', tag: 'notice-1' }]);
    assert.deepEqual(errors, []);
    await close();
  });

  test('none once the setting is off, and the switch saves it', async () => {
    const key = uniqueKey('notify-off');
    const { page, errors, close } = await openWithPermission(key, '/preferences');
    await showCard(page);
    const toggle = page.getByTestId('notifications-switch');
    await waitFor(async () => (await toggle.getAttribute('aria-checked')) === 'true' && (await toggle.isEnabled()));
    assert.equal(await page.getByTestId('browser-permission').textContent(), '已允许');
    await toggle.click();
    await page.getByText('通知已关闭', { exact: true }).waitFor();
    assert.equal((await program.api('GET', '/settings')).notifications, false);

    await page.goto(program.baseUrl + '/tasks');
    await page.waitForTimeout(1000);
    const { taskId } = await program.submit(key, '不要通知');
    await waitFor(() => finished(key, taskId), { timeoutMs: 90000, what: 'the task and its download' });
    await page.waitForTimeout(1500);
    assert.deepEqual(await notices(page), []);
    assert.deepEqual(errors, []);
    await close();
    await program.api('POST', '/settings', { body: { notifications: true } });
  });

  test('the settings card asks for the permission only from its button', async () => {
    for (const [viewport, colorScheme, name] of [
      [desktop, 'dark', 'notifications-wide-dark'],
      [phone, 'light', 'notifications-narrow-light'],
    ]) {
      const { page, errors, close } = await openPage(browser, { viewport, colorScheme });
      await page.addInitScript(() => {
        window.__asked = 0;
        let state = 'default';
        Object.defineProperty(Notification, 'permission', { get: () => state, configurable: true });
        Notification.requestPermission = async () => {
          window.__asked += 1;
          state = 'denied';
          return state;
        };
      });
      await page.goto(program.baseUrl + '/preferences');
      await showCard(page);
      const button = page.getByRole('button', { name: '允许浏览器通知' });
      await button.waitFor();
      assert.equal(await page.evaluate(() => window.__asked), 0, 'never asked on load');
      await button.scrollIntoViewIfNeeded();
      await screenshot(page, name);
      await button.click();
      await waitFor(async () => (await page.getByTestId('browser-permission').textContent()) === '已拒绝');
      assert.equal(await page.evaluate(() => window.__asked), 1);
      assert.deepEqual(errors, []);
      await close();
    }
  });
});
