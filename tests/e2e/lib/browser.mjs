// Debian's Chromium driven through playwright-core, one fresh profile per launch.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const desktop = { width: 1280, height: 800 };
export const phone = { width: 390, height: 844 };

export const shotsDir = process.env.REELVANE_E2E_SCREENSHOTS || join(process.cwd(), 'screenshots');

export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.REELVANE_E2E_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A page in a context of its own (fresh storage), with the key (and theme, language) stored
// beforehand when given.
// `errors` collects uncaught exceptions and console errors; failed loads of resources (such as the
// 404 of a missing page) are left out unless they are the only thing a test looks for.
export async function openPage(browser, { viewport = desktop, colorScheme = 'dark', apiKey, theme, language } = {}) {
  const context = await browser.newContext({ viewport, colorScheme, locale: 'zh-CN' });
  const state = { apiKey, theme, language };
  await context.addInitScript((s) => {
    if (s.apiKey)
      localStorage.setItem('reelvane-auth', JSON.stringify({ state: { apiKey: s.apiKey }, version: 0 }));
    if (s.theme) localStorage.setItem('theme', s.theme);
    if (s.language) localStorage.setItem('reelvane-language', s.language);
  }, state);
  const page = await context.newPage();
  // Pre-rendered pages show their text before hydration; input sent earlier would be lost, so
  // every navigation to a page of the program waits until it has hydrated.
  const goto = page.goto.bind(page);
  page.goto = async (url, options) => {
    const res = await goto(url, options);
    if (res?.ok() && (res.headers()['content-type'] ?? '').startsWith('text/html'))
      await page.waitForFunction(() => document.documentElement.dataset.hydrated === 'true');
    return res;
  };
  const errors = [];
  page.on('pageerror', (err) => errors.push(`uncaught: ${err.message}`));
  page.on('console', (msg) => {
    if (msg.type() === 'error' && !msg.text().startsWith('Failed to load resource'))
      errors.push(`console: ${msg.text()}`);
  });
  return { page, errors, close: () => context.close() };
}

// Sections far down a page are fetched as they are scrolled near: scroll to each waiting one, as a
// reader would, until none is left, and back to where the page was.
export async function revealSections(page) {
  const from = await page.evaluate(() => window.scrollY);
  const pending = page.locator('[data-pending-section]');
  for (let round = 0; round < 20 && (await pending.count()) > 0; round++) {
    const section = await pending.first().elementHandle();
    if (!section) continue;
    await section.scrollIntoViewIfNeeded().catch(() => {});
    await page.waitForFunction((el) => !el.isConnected, section);
  }
  await page.evaluate((y) => window.scrollTo(0, y), from);
}

export async function screenshot(page, name) {
  await revealSections(page);
  await mkdir(shotsDir, { recursive: true });
  await page.screenshot({ path: join(shotsDir, `${name}.png`), fullPage: true });
}

export function uniqueKey(prefix) {
  return `${prefix}-${Math.random().toString(36).slice(2, 10)}`;
}
