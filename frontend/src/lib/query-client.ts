import { QueryClient } from "@tanstack/react-query";
import { reachability } from "./reachability";

export function createQueryClient() {
  return new QueryClient({
    defaultOptions: {
      queries: { staleTime: 60_000, refetchOnWindowFocus: false, retry: false },
    },
  });
}

// One read cache per document, shared by every page.
export const queryClient = createQueryClient();

// What was read before the program stopped may have changed while it was away.
reachability.onRecovered(() => void queryClient.invalidateQueries());
