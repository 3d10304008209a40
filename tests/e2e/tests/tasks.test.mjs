import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { openPage, uniqueKey } from '../lib/browser.mjs';
import { programAndBrowser } from '../lib/suite.mjs';

describe('tasks page', () => {
  let program, browser;
  programAndBrowser({}, (started) => ({ program, browser } = started));

  test('a task submitted through the API appears and reaches 已完成 live', async () => {
    const key = uniqueKey('live');
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByText('暂无任务', { exact: true }).waitFor();
    const prompt = '一只白鹭掠过稻田';
    const { taskId } = await program.submit(key, prompt);
    // Only live updates bring it: the list itself refreshes every 30 s.
    await page.getByText(prompt).first().waitFor({ timeout: 25000 });
    await page.getByText('已完成', { exact: true }).filter({ visible: true }).first().waitFor({ timeout: 25000 });
    await program.finished(key, taskId);
    await page.getByText('已下载', { exact: true }).filter({ visible: true }).first().waitFor({ timeout: 25000 });
    assert.deepEqual(errors, []);
    await close();
  });

  test('the detail view shows one task', async () => {
    const key = uniqueKey('detail');
    const prompt = '雪山下的湖泊，晨雾缓缓散开';
    const { taskId } = await program.submit(key, prompt);
    await program.finished(key, taskId);
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(`${program.baseUrl}/tasks?id=${taskId}`);
    await page.getByText('任务详情', { exact: true }).waitFor();
    await page.getByText('视频预览', { exact: true }).waitFor();
    await page.getByText(prompt).first().waitFor();
    await page.getByText('已完成', { exact: true }).filter({ visible: true }).first().waitFor();
    await page.getByText('轮询次数', { exact: true }).waitFor();
    await page.getByText(`${taskId.slice(0, 8)}...`).waitFor();
    await page.getByRole('button', { name: '复制本地路径' }).waitFor();
    // A task of another key, or none at all, is not there.
    await page.goto(`${program.baseUrl}/tasks?id=00000000-0000-4000-8000-000000000000`);
    await page.getByText('任务不存在', { exact: true }).first().waitFor();
    await page.getByRole('button', { name: '返回列表' }).or(page.getByRole('link', { name: '返回列表' })).first().click();
    await page.waitForURL(/\/tasks$/);
    assert.deepEqual(errors, []);
    await close();
  });

  test('a task is deleted after confirmation', async () => {
    const key = uniqueKey('delete');
    const { taskId } = await program.submit(key, '要删除的任务');
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByText('要删除的任务').first().waitFor();
    await page.getByRole('button', { name: '删除任务' }).first().click();
    const confirm = page.getByRole('alertdialog').or(page.getByRole('dialog'));
    await confirm.getByText('确认删除？').waitFor();
    await confirm.getByRole('button', { name: '确认删除' }).click();
    await page.getByText('任务已删除', { exact: true }).waitFor();
    await page.getByText('暂无任务', { exact: true }).waitFor();
    await assert.rejects(program.task(key, taskId), /404/);
    assert.deepEqual(errors, []);
    await close();
  });

  test('清空历史 deletes every task of the key', async () => {
    const key = uniqueKey('clear');
    for (const prompt of ['历史一', '历史二', '历史三'])
      await program.submit(key, prompt);
    const other = uniqueKey('keep');
    await program.submit(other, '另一个空间的任务');
    const { page, errors, close } = await openPage(browser, { apiKey: key });
    await page.goto(program.baseUrl + '/tasks');
    await page.getByText('历史三').first().waitFor();
    await page.getByRole('button', { name: '清空历史' }).click();
    const confirm = page.getByRole('alertdialog').or(page.getByRole('dialog'));
    await confirm.getByText('确认清空所有历史？').waitFor();
    await confirm.getByText('此操作将删除所有任务记录（共 3 条），且无法撤销。').waitFor();
    await confirm.getByRole('button', { name: '确认删除' }).click();
    await page.getByText('已删除 3 条任务', { exact: true }).waitFor();
    await page.getByText('暂无任务', { exact: true }).waitFor();
    assert.equal((await program.api('GET', '/api/tasks', { key })).total, 0);
    assert.equal((await program.api('GET', '/api/tasks', { key: other })).total, 1);
    assert.deepEqual(errors, []);
    await close();
  });
});
