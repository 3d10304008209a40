import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { desktop, openPage, phone, revealSections, screenshot } from '../lib/browser.mjs';
import { waitFor } from '../lib/program.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

// The lines of one provider's block in config.yaml, from its name to the next entry at its depth.
function providerBlock(yaml, name) {
  const lines = yaml.split('\n');
  const start = lines.findIndex((l) => l.trim() === `${name}:`);
  assert.notEqual(start, -1, `${name} in config.yaml`);
  const indent = lines[start].search(/\S/);
  const rest = lines.slice(start + 1);
  const end = rest.findIndex((l) => l.trim() !== '' && l.search(/\S/) <= indent);
  return rest.slice(0, end === -1 ? undefined : end).join('\n');
}

const topValue = (yaml, key) => yaml.match(new RegExp(`^${key}: *(.*)$`, 'm'))?.[1];

describe('settings page', () => {
  let program, browser;
  const configFile = () => readFile(join(program.dir, 'config.yaml'), 'utf8');
  programAndBrowser({}, (started) => ({ program, browser } = started));

  // Opens /preferences and waits for the form and the sections below it; `posts` collects the settings saves the page sends.
  async function openSettings(options) {
    const opened = await openPage(browser, options);
    opened.posts = [];
    opened.page.on('request', (r) => {
      if (r.method() === 'POST' && new URL(r.url()).pathname === '/settings') opened.posts.push(r.postDataJSON());
    });
    await opened.page.goto(program.baseUrl + '/preferences');
    await opened.page.getByTestId('settings-form').waitFor();
    await revealSections(opened.page);
    return opened;
  }

  test('is reached from the top bar', async () => {
    const { page, errors, close } = await openPage(browser, { viewport: desktop });
    await page.goto(program.baseUrl + '/');
    await page.getByRole('link', { name: '设置' }).first().click();
    await page.waitForURL(/\/preferences$/);
    await page.getByTestId('settings-form').waitFor();
    assert.equal(await page.title(), '设置 | 视频生成管理平台');
    assert.deepEqual(errors, []);
    await close();
  });

  test('saves a new poll interval and a provider switch, keeping the keys', async () => {
    const before = await configFile();
    const mKey = topValue(before, 'm_key');
    assert.ok(mKey && mKey.length > 8, 'the mock gateway gives a long M key');
    // Until the first save the file holds no catalogue: the built-in one is in use.
    assert.equal((await program.api('GET', '/settings')).providers.veo3m.enabled, true);

    const { page, errors, posts, close } = await openSettings();
    // The key shows masked and is sent back that way.
    const masked = `${mKey.slice(0, 4)}****${mKey.slice(-4)}`;
    assert.equal(await page.getByLabel('M 渠道密钥', { exact: true }).inputValue(), masked);
    await page.getByLabel('轮询间隔（秒）').fill('7');
    const veo = page.getByRole('switch', { name: 'Veo 3.1 (M渠道)' });
    assert.equal(await veo.getAttribute('aria-checked'), 'true');
    await veo.click();
    await page.getByRole('button', { name: '保存设置' }).click();
    await page.getByText('配置已保存', { exact: true }).waitFor();

    assert.equal(posts.length, 1);
    assert.equal(posts[0].mKey, masked);
    assert.deepEqual(Object.keys(posts[0].providers), ['veo3m']);
    const after = await configFile();
    assert.equal(topValue(after, 'poll_interval_sec'), '7');
    assert.equal(topValue(after, 'm_key'), mKey);
    assert.equal(topValue(after, 'z_key'), topValue(before, 'z_key'));
    const veoBlock = providerBlock(after, 'veo3m');
    assert.match(veoBlock, /enabled: false/);
    // The entry was sent whole: its models and duration survive the switch.
    assert.match(veoBlock, /veo3.1-quality/);
    assert.match(veoBlock, /fixed_duration: 8/);
    assert.match(providerBlock(after, 'sora2m'), /enabled: true/);
    // The form now holds what was saved.
    await waitFor(async () => (await veo.getAttribute('aria-checked')) === 'false', { what: 'the switch off' });
    await page.getByText('所有更改已保存').waitFor();
    assert.deepEqual(errors, []);
    await close();
  });

  test('refuses an invalid port before saving and notes that a new port needs a restart', async () => {
    const { page, errors, posts, close } = await openSettings();
    const port = page.getByLabel('端口', { exact: true });
    await port.fill('70000');
    await page.getByRole('button', { name: '保存设置' }).click();
    await page.getByText('端口须为 1 到 65535 之间的整数').waitFor();
    await page.getByText('请先修正标出的项目').waitFor();
    assert.equal(posts.length, 0);
    assert.equal(topValue(await configFile(), 'server_port'), String(new URL(program.baseUrl).port));

    await port.fill('18081');
    await page.getByTestId('restart-note').getByText('端口修改将在重启程序后生效').waitFor();
    await page.getByRole('button', { name: '保存设置' }).click();
    await page.getByText('配置已保存', { exact: true }).waitFor();
    assert.equal(posts.length, 1);
    assert.equal(topValue(await configFile(), 'server_port'), '18081');
    assert.deepEqual(errors, []);
    await close();
  });

  test('keeps the poll interval within an hour, in the page and in the program, and says why', async () => {
    const { page, errors, posts, close } = await openSettings();
    const interval = page.getByLabel('轮询间隔（秒）');
    await interval.fill('3601');
    await page.getByRole('button', { name: '保存设置' }).click();
    await page.getByText('轮询间隔须为 1 到 3600 之间的整数：更长会让任务长时间无人跟进，网关的视频链接也可能先过期').waitFor();
    assert.equal(posts.length, 0);
    // A caller other than the page is held to the same rule.
    const res = await fetch(program.baseUrl + '/settings', { method: 'POST', body: JSON.stringify({ pollIntervalSec: 86400 }) });
    assert.equal(res.status, 400);
    assert.match((await res.json()).error, /^轮询间隔无效: 86400 秒，最长为 3600 秒/);
    await interval.fill('3600');
    await page.getByRole('button', { name: '保存设置' }).click();
    await page.getByText('配置已保存', { exact: true }).waitFor();
    assert.equal(topValue(await configFile(), 'poll_interval_sec'), '3600');
    await interval.fill('1');
    await page.getByRole('button', { name: '保存设置' }).click();
    await page.getByText('所有更改已保存').waitFor();
    assert.deepEqual(errors, []);
    await close();
  });

  test("shows the program's error when a save fails", async () => {
    const { page, posts, close } = await openSettings();
    // A folder below a file cannot be created.
    await page.getByLabel('视频目录').fill(join(program.dir, 'config.yaml', 'videos'));
    await page.getByRole('button', { name: '保存设置' }).click();
    await page.getByText('保存失败', { exact: true }).waitFor();
    await page.getByText(/^创建目录失败: /).waitFor();
    assert.equal(posts.length, 1);
    // Put a folder that works back, so the program ends with good settings.
    await page.getByLabel('视频目录').fill('./data/videos');
    await page.getByRole('button', { name: '保存设置' }).click();
    await page.getByText('配置已保存', { exact: true }).waitFor();
    await close();
  });

  test('screenshots, wide and narrow, dark and light', async () => {
    for (const theme of ['dark', 'light'])
      for (const [size, viewport] of [['1280x800', desktop], ['390x844', phone]]) {
        const { page, close } = await openSettings({ viewport, colorScheme: theme, theme });
        await page.getByLabel('轮询间隔（秒）').fill('0');
        await page.waitForTimeout(700); // let the entrance animations settle
        await screenshot(page, `settings-${size}-${theme}`);
        await close();
      }
  });
});
