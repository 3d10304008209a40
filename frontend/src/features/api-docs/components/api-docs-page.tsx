import { useEffect, useRef, useState } from "react";
import { Link } from "react-router";
import { t } from "@/i18n";
import { DESCRIPTION_URL, renderDescription } from "../lib/render-description";

type State = "loading" | "ready" | "failed";

// A page of its own, outside the app's frame: it shares no component with the other pages, so
// adding it leaves their bundles as they were.
export function ApiDocsPage() {
  const node = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<State>("loading");
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    const target = node.current;
    if (!target) return;
    let live = true;
    setState("loading");
    renderDescription(target).then(
      () => live && setState("ready"),
      () => live && setState("failed"),
    );
    return () => {
      live = false;
      target.replaceChildren();
    };
  }, [attempt]);

  const link = "text-gold-400 underline-offset-4 hover:underline focus-visible:underline outline-none";
  return (
    <div className="mx-auto w-full max-w-6xl space-y-6 px-4 py-6 sm:px-6 lg:py-10">
      <nav className="flex items-center justify-between text-sm">
        <Link to="/" className={link}>
          ← {t.apiDocs.back}
        </Link>
        <a className={link} href={DESCRIPTION_URL}>
          openapi.json
        </a>
      </nav>
      <header className="space-y-2">
        <h1 className="text-3xl font-bold tracking-tight sm:text-4xl">
          {t.apiDocs.headingFirst}
          <span className="text-gold-gradient">{t.apiDocs.headingGold}</span>
        </h1>
        <p className="text-sm text-muted-foreground sm:text-base">{t.apiDocs.sub}</p>
      </header>
      {state === "loading" && (
        <p role="status" className="animate-pulse rounded-xl border border-border px-5 py-8 text-muted-foreground">
          {t.apiDocs.loading}
        </p>
      )}
      {state === "failed" && (
        <div role="alert" className="space-y-3 rounded-xl border border-red-500/40 px-5 py-8">
          <p className="font-semibold">{t.apiDocs.loadFailed}</p>
          <p className="text-sm text-muted-foreground">{t.apiDocs.loadFailedText}</p>
          <button
            type="button"
            className="rounded-md border border-border px-3 py-1.5 text-sm hover:bg-accent focus-visible:ring-2 focus-visible:ring-gold-400 outline-none"
            onClick={() => setAttempt((n) => n + 1)}
          >
            {t.apiDocs.retry}
          </button>
        </div>
      )}
      {/* The renderer draws in its own light colours, so it sits on a light card in both themes. */}
      <div
        ref={node}
        data-testid="api-description"
        className={state === "ready" ? "overflow-x-auto rounded-xl bg-white py-2 text-black" : "hidden"}
      />
    </div>
  );
}
