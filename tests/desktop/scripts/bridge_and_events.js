// Run in the dashboard by the window test: waits for the page, calls every bound method that
// opens nothing, then submits a task and collects its desktop events next to the WebSocket frames.
const until = async (cond, ms) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = cond();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
};
const out = {};
out.dashboard = !!(await until(() => document.body && document.body.innerText.trim().length > 0, 15000));
out.title = document.title;
out.hasBridge = typeof window.reelvane === "object";
const App = window.reelvane.App;
out.GetAPIURL = await App.GetAPIURL();
out.IsConfigured = await App.IsConfigured();
out.GetConfig = await App.GetConfig();
out.GetCurrentVersion = await App.GetCurrentVersion();
try {
  out.CheckForUpdate = await App.CheckForUpdate();
} catch (e) {
  out.CheckForUpdateError = String(e && e.message ? e.message : e);
}

const events = [];
window.reelvane.EventsOn("task_update", (m) => events.push(m));
const frames = [];
const ws = new WebSocket(`ws://${location.host}/ws?api_key=key-1`);
ws.onmessage = (e) => frames.push(e.data);
await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
const res = await fetch("/api/tasks/submit", {
  method: "POST",
  headers: { "Content-Type": "application/json", "X-API-Key": "key-1" },
  body: JSON.stringify({ provider: "sora2m", model: "sora-2", prompt: "小猫跳舞", duration: 10,
                         aspectRatio: "16:9" }),
});
out.submit = await res.json();
const finished = () => frames.some((f) => JSON.parse(f).data.downloadStatus === "completed");
await until(() => events.length >= 3 && finished() && events.length >= frames.length, 90000);
out.events = events;
out.frames = frames;
ws.close();

// The view never leaves the program's origin (had it left, this script would report nothing).
location.assign("http://example.invalid/elsewhere");
await new Promise((r) => setTimeout(r, 1000));
out.stayedAt = location.origin;
return out;
