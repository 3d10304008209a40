import { QueryClientProvider } from "@tanstack/react-query";
import { useEffect, type ReactNode } from "react";
import { Links, Meta, Outlet, Scripts, ScrollRestoration } from "react-router";
import { Toasts } from "@/components/ui/toasts";
import { BrowserNotifications } from "@/features/notifications";
import { t } from "@/i18n";
import { queryClient } from "@/lib/query-client";
import { languageScript } from "@/lib/language-script";
import { themeScript } from "@/lib/theme-script";
import { useAuthStore } from "@/stores/auth";
import { restoreLanguage, revealWhenShown, useLanguage } from "@/stores/language";
import "./app.css";

export function Layout({ children }: { children: ReactNode }) {
  const language = useLanguage();
  // Runs after the page in that language is committed (and after the restore step of `App`).
  useEffect(revealWhenShown, [language]);
  return (
    <html lang={language} suppressHydrationWarning>
      <head>
        <meta charSet="utf-8" />
        <meta name="viewport" content="width=device-width, initial-scale=1" />
        <meta name="description" content={t.meta.description} />
        <link rel="icon" type="image/svg+xml" href="/favicon.svg" />
        <meta name="theme-color" media="(prefers-color-scheme: light)" content="#f5f5f5" />
        <meta name="theme-color" media="(prefers-color-scheme: dark)" content="#1a1a1a" />
        <script dangerouslySetInnerHTML={{ __html: themeScript }} />
        <script dangerouslySetInnerHTML={{ __html: languageScript }} />
        <Meta />
        <Links />
      </head>
      <body>
        {children}
        <ScrollRestoration />
        <Scripts />
      </body>
    </html>
  );
}

export default function App() {
  useEffect(() => {
    void useAuthStore.persist.rehydrate();
    // The pre-rendered markup is visible before hydration; this tells scripts (and the browser
    // tests) when the page starts answering input.
    document.documentElement.dataset.hydrated = "true";
    void restoreLanguage();
  }, []);

  return (
    <QueryClientProvider client={queryClient}>
      <Outlet />
      <Toasts />
      <BrowserNotifications />
    </QueryClientProvider>
  );
}

export function HydrateFallback() {
  return null;
}
