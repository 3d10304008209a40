// A fresh installation of reelvane-server for one test file: the executable copied into an empty
// folder, pointed at its own mock gateway, each on a free loopback port.
import { spawn } from 'node:child_process';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const serverBinary = process.env.REELVANE_E2E_SERVER;
const mockBinary = process.env.REELVANE_E2E_MOCK;

export function requireBinaries() {
  if (!serverBinary || !mockBinary)
    throw new Error('set REELVANE_E2E_SERVER and REELVANE_E2E_MOCK to the reelvane-server and mock-gateway executables');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// Resolves once `check` answers something truthy; rejects after `timeoutMs`.
export async function waitFor(check, { timeoutMs = 30000, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (err) {
      last = err;
    }
    if (Date.now() > deadline)
      throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

function exited(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode);
    else child.once('exit', (code) => resolve(code));
  });
}

// Options: mockArgs (extra mock-gateway flags), pollIntervalSec (default 1), demo (no mock
// gateway of its own and no keys: the server runs with --demo).
export async function startProgram({ mockArgs = [], pollIntervalSec = 1, demo = false } = {}) {
  requireBinaries();
  const dir = await mkdtemp(join(tmpdir(), 'reelvane-e2e-'));
  const mockLog = [];
  let mock = null;
  let mockOut = '';
  if (!demo) {
    mock = spawn(mockBinary, mockArgs, { stdio: ['ignore', 'pipe', 'pipe'] });
    mock.stdout.on('data', (d) => (mockOut += d));
    mock.stderr.on('data', (d) => mockLog.push(...String(d).split('\n').filter(Boolean)));
    // The mock prints the settings lines to use, ending with the image host's address.
    await waitFor(() => /^image_hosting:[\s\S]*url:.*\n/m.test(mockOut), { what: 'the mock gateway' });
  }

  const port = await freePort();
  const config = [`server_port: ${port}`, `poll_interval_sec: ${pollIntervalSec}`,
    ...mockOut.split('\n').filter((l) => l && !l.startsWith('#'))].join('\n') + '\n';
  await writeFile(join(dir, 'config.yaml'), config);
  await copyFile(serverBinary, join(dir, 'reelvane-server'));
  let serverErr = '';
  let server;
  const baseUrl = `http://127.0.0.1:${port}`;
  async function launch() {
    server = spawn(join(dir, 'reelvane-server'), demo ? ['--demo'] : [],
      { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
    server.stderr.on('data', (d) => (serverErr += d));
    await waitFor(async () => {
      if (server.exitCode !== null) throw new Error(`reelvane-server exited: ${serverErr}`);
      return (await fetch(`${baseUrl}/healthz`)).ok;
    }, { what: 'reelvane-server' });
  }
  // Ends the server the way a user's Ctrl+C does; a sanitizer report ends it with another code.
  async function endServer() {
    server.kill('SIGTERM');
    const code = await exited(server);
    if (code !== 0) {
      const log = await readFile(join(dir, 'reelvane.log'), 'utf8').catch(() => '');
      throw new Error(`reelvane-server ended with ${code}:\n${serverErr}\n${log.slice(-4000)}`);
    }
  }
  await launch();

  async function api(method, path, { key, body } = {}) {
    const headers = { 'Content-Type': 'application/json' };
    if (key) headers['X-API-Key'] = key;
    const res = await fetch(baseUrl + path, { method, headers, body: body && JSON.stringify(body) });
    const text = await res.text();
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${text}`);
    return JSON.parse(text);
  }

  return {
    dir,
    baseUrl,
    api,
    mockLog,
    async submit(key, prompt, { provider = 'sora2m', model = 'sora-2', ...rest } = {}) {
      const body = { provider, model, prompt, duration: 10, aspectRatio: '16:9', ...rest };
      const result = await api('POST', '/api/tasks/submit', { key, body });
      if (!result.success) throw new Error(`submit refused: ${JSON.stringify(result)}`);
      return result;
    },
    task: (key, id) => api('GET', `/api/tasks/${id}`, { key }),
    // The task once it is completed and its file downloaded.
    finished: (key, id) => waitFor(async () => {
      const t = await api('GET', `/api/tasks/${id}`, { key });
      return t.status === 'completed' && t.downloadStatus === 'completed' ? t : null;
    }, { timeoutMs: 60000, what: 'a finished and downloaded task' }),
    // Stops the server alone and starts it again in the same folder on the same port, as a user
    // restarting the program does; `whileDown` runs in between.
    async restartServer(whileDown = async () => {}) {
      await endServer();
      await whileDown();
      await launch();
    },
    // Stops both; fails when the server does not end cleanly (a sanitizer report ends it with
    // another code).
    async stop() {
      mock?.kill('SIGTERM');
      try {
        await Promise.all([server.exitCode === null ? endServer() : null, mock && exited(mock)]);
      } finally {
        await rm(dir, { recursive: true, force: true });
      }
    },
  };
}
