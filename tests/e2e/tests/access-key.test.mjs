import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, screenshot, uniqueKey } from '../lib/browser.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

const storedKey = (page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('reelvane-auth') ?? '{"state":{}}').state.apiKey ?? '');

async function openKeyDialog(page, trigger) {
  await page.getByRole('button', { name: trigger }).first().click();
  const dialog = page.getByRole('dialog', { name: 'API Key 设置' });
  await dialog.waitFor();
  return { dialog, input: dialog.getByPlaceholder('请输入 API Key') };
}

describe('the access key', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('typed key by key on a first visit, it is hidden as dots, shown by the eye and saved whole', async () => {
    const { page, errors, close } = await openPage(browser);
    await page.goto(program.baseUrl + '/');
    const { dialog, input } = await openKeyDialog(page, '设置 API Key');
    await input.pressSequentially('my-secret-key-42', { delay: 10 });
    assert.equal(await input.inputValue(), 'my-secret-key-42');
    assert.equal(await input.getAttribute('type'), 'password');
    assert.equal(await page.getByText('请先点击眼睛图标显示完整 Key，或清空后重新输入').count(), 0);
    await screenshot(page, 'access-key-typed-1280x800-dark');

    await dialog.getByRole('button', { name: '显示 API Key' }).click();
    assert.equal(await input.getAttribute('type'), 'text');
    await dialog.getByRole('button', { name: '保存并连接' }).click();
    await page.getByText('API Key 已保存，连接成功').waitFor();
    assert.equal(await storedKey(page), 'my-secret-key-42');
    // The key button names the key; the connection has its own indicator.
    await page.getByRole('button', { name: 'API Key', exact: true }).waitFor();
    assert.equal(await page.getByRole('button', { name: '已连接' }).count(), 1);
    assert.deepEqual(errors, []);
    await close();
  });

  test('a one-character key is refused with the reason, not saved', async () => {
    const { page, errors, close } = await openPage(browser, { viewport: phone, colorScheme: 'light', theme: 'light' });
    await page.goto(program.baseUrl + '/');
    const { dialog, input } = await openKeyDialog(page, '设置 API Key');
    await input.pressSequentially('m');
    await input.press('Enter');
    await page.getByText('API Key 只有 1 个字符，看起来没有输完，请输入完整的 Key').waitFor();
    await dialog.waitFor();
    assert.equal(await storedKey(page), '');
    await screenshot(page, 'access-key-too-short-390x844-light');
    assert.deepEqual(errors, []);
    await close();
  });

  test('a saved key shows masked; typing into the mask is refused, selecting it all and typing replaces it', async () => {
    const key = uniqueKey('masked-original');
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/');
    const { dialog, input } = await openKeyDialog(page, 'API Key');
    const masked = await input.inputValue();
    assert.match(masked, /^\S{8}\*+\S{4}$/);
    await input.press('End');
    await input.press('Backspace');
    await page.getByText('请先点击眼睛图标显示完整 Key，或清空后重新输入').first().waitFor();
    assert.equal(await input.inputValue(), masked);

    await input.press('ControlOrMeta+a');
    await input.pressSequentially('replacement-key-7', { delay: 10 });
    assert.equal(await input.inputValue(), 'replacement-key-7');
    assert.equal(await input.getAttribute('type'), 'password');
    await dialog.getByRole('button', { name: '保存并连接' }).click();
    await page.getByText('API Key 已保存，连接成功').waitFor();
    assert.equal(await storedKey(page), 'replacement-key-7');
    assert.deepEqual(errors, []);
    await close();
  });

  test("the phone's 我的 tab opens the key and the settings", async () => {
    const { page, errors, close } = await openPage(browser, { viewport: phone, apiKey: uniqueKey('me') });
    await page.goto(program.baseUrl + '/');
    await page.getByRole('link', { name: '我的' }).click();
    await page.waitForURL(/\/preferences$/);
    await page.getByText('API Key（访问密钥）').waitFor();
    await page.getByTestId('settings-form').waitFor();
    assert.equal(await page.getByRole('link', { name: '我的' }).getAttribute('aria-current'), 'page');
    const { dialog } = await openKeyDialog(page, 'API Key');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    await screenshot(page, 'preferences-me-390x844-dark');
    assert.deepEqual(errors, []);
    await close();
  });

  test('screenshots of the top bar with a key, wide and narrow, dark and light', async () => {
    const key = uniqueKey('bar');
    for (const theme of ['dark', 'light'])
      for (const [size, viewport] of [['1280x800', desktop], ['390x844', phone]]) {
        const { page, close } = await openPage(browser, { viewport, colorScheme: theme, theme, apiKey: key });
        await page.goto(program.baseUrl + '/');
        await page.getByRole('button', { name: 'API Key', exact: true }).waitFor();
        await page.waitForTimeout(700); // let the entrance animations settle
        await screenshot(page, `top-bar-${size}-${theme}`);
        await close();
      }
  });
});
