import { startTransition, StrictMode } from "react";
import { hydrateRoot } from "react-dom/client";
import { HydratedRouter } from "react-router/dom";
import { preloadStoredLanguage } from "@/stores/language";

// The pre-rendered page is complete without script, so it is put on screen before hydration
// takes the main thread: a task queued from a frame callback runs once that frame is drawn.
// Hidden documents draw no frames, hence the timer.
function afterFirstFrame(run: () => void) {
  let started = false;
  const once = () => {
    if (started) return;
    started = true;
    run();
  };
  requestAnimationFrame(() => setTimeout(once, 0));
  setTimeout(once, 500);
}

// Another language than the pre-rendered one is shown right after hydration: its texts download
// meanwhile.
preloadStoredLanguage();

afterFirstFrame(() =>
  startTransition(() => {
    hydrateRoot(
      document,
      <StrictMode>
        <HydratedRouter />
      </StrictMode>,
    );
  }),
);
