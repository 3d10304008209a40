// Each suite runs against a program and a browser of its own: started before its first test,
// stopped after its last. `onStarted` receives both once they run.
import { after, before } from 'node:test';
import { launchBrowser } from './browser.mjs';
import { startProgram } from './program.mjs';

export function programAndBrowser(options, onStarted) {
  let program, browser;
  before(async () => {
    program = await startProgram(options);
    browser = await launchBrowser();
    onStarted({ program, browser });
  });
  after(async () => {
    await browser?.close();
    await program?.stop();
  });
}
