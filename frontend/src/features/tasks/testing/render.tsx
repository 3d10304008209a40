import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { TooltipProvider } from "@/components/ui/tooltip";
import { createQueryClient } from "@/lib/query-client";
import type { Task } from "@/lib/types";

export const sampleTask = (extra: Partial<Task> = {}): Task => ({
  id: "task-1",
  prompt: "city at night",
  duration: 10,
  aspectRatio: "16:9",
  status: "processing",
  progress: 40,
  downloadStatus: "pending",
  createdAt: new Date(Date.now() - 3 * 24 * 3600 * 1000).toISOString(),
  updatedAt: new Date().toISOString(),
  ...extra,
});

function Where() {
  const { pathname, search } = useLocation();
  return <output data-testid="location">{pathname + search}</output>;
}

/** Renders inside the providers the pages have, with the current address readable as "location". */
export function renderPage(ui: ReactNode, at = "/tasks", client: QueryClient = createQueryClient()) {
  return render(
    <QueryClientProvider client={client}>
      <TooltipProvider>
        <MemoryRouter initialEntries={[at]}>
          <Routes>
            <Route
              path="*"
              element={
                <>
                  {ui}
                  <Where />
                </>
              }
            />
          </Routes>
        </MemoryRouter>
      </TooltipProvider>
    </QueryClientProvider>,
  );
}
