// Run in the dashboard by the window test: one task, then a batch of two, with notifications on;
// then one more task after switching them off. Returns the task ids.
const until = async (cond, ms) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = await cond();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 200));
  }
  return null;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const headers = { "Content-Type": "application/json", "X-API-Key": "key-1" };
const request = (n) => ({ provider: "sora2m", model: "sora-2", prompt: `通知 ${n}`, duration: 10,
                          aspectRatio: "16:9" });
const finished = async (id) => {
  const task = await (await fetch(`/api/tasks/${id}`, { headers })).json();
  return task.status === "completed" && task.downloadStatus === "completed";
};
await until(() => document.body && document.body.innerText.trim().length > 0, 15000);
const out = { inWindow: typeof window.reelvane === "object" };
// The key the pages use, so the task a notification opens can be shown.
localStorage.setItem("reelvane-auth", JSON.stringify({ state: { apiKey: "key-1" }, version: 0 }));

const first = await (await fetch("/api/tasks/submit", {
  method: "POST", headers, body: JSON.stringify(request(0)),
})).json();
out.first = first.taskId;
out.firstDone = !!(await until(() => finished(out.first), 90000));
await sleep(1500);

const batch = await (await fetch("/api/tasks/batch", {
  method: "POST", headers, body: JSON.stringify([request(1), request(2)]),
})).json();
out.batch = batch.results.map((r) => r.taskId);
out.batchDone = !!(await until(async () => (await finished(out.batch[0])) && (await finished(out.batch[1])), 90000));
await sleep(2500); // the summary of the burst comes out a second after the first notice

const saved = await fetch("/settings", { method: "POST", headers,
                                          body: JSON.stringify({ notifications: false }) });
out.switchedOff = saved.ok;
const single = await (await fetch("/api/tasks/submit", {
  method: "POST", headers, body: JSON.stringify(request(3)),
})).json();
out.single = single.taskId;
out.singleDone = !!(await until(() => finished(out.single), 90000));
await sleep(1500);
return out;
