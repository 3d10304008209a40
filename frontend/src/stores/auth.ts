import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { api } from "@/lib/api";
import { reachability, useReachability } from "@/lib/reachability";
import { AUTH_STORAGE_KEY } from "@/lib/storage";

interface AuthState {
  apiKey: string;
  isConnected: boolean;
  lastChecked: number | null;
  setApiKey: (key: string) => void;
  clearApiKey: () => void;
  setConnected: (connected: boolean) => void;
  checkConnection: () => Promise<boolean>;
}

/** Keeps only a well-formed stored key; anything else gives the defaults. */
export function mergeStoredAuth<T extends { apiKey: string }>(persisted: unknown, current: T): T {
  const key = (persisted as { apiKey?: unknown } | null | undefined)?.apiKey;
  return { ...current, apiKey: typeof key === "string" ? key : "" };
}

export const useAuthStore = create<AuthState>()(
  persist(
    (set, get) => ({
      apiKey: "",
      isConnected: false,
      lastChecked: null,
      setApiKey: (apiKey) => {
        set({ apiKey, isConnected: false });
        void get().checkConnection();
      },
      clearApiKey: () => set({ apiKey: "", isConnected: false, lastChecked: null }),
      setConnected: (isConnected) => set({ isConnected, lastChecked: Date.now() }),
      checkConnection: async () => {
        const { apiKey } = get();
        if (!apiKey) {
          set({ isConnected: false });
          return false;
        }
        const ok = await api.checkKey(apiKey);
        get().setConnected(ok);
        return ok;
      },
    }),
    {
      name: AUTH_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (state) => ({ apiKey: state.apiKey }),
      migrate: (persisted) => persisted as { apiKey: string },
      merge: mergeStoredAuth,
      // Restored after the first render, so the pre-rendered HTML and the first client render agree.
      skipHydration: true,
    },
  ),
);

// While the program cannot be reached nothing counts as connected, so the live subscription is
// dropped at once; when it answers again the connection is tested, which takes the subscription
// again (with a fresh socket) and brings the indicator back.
useReachability.subscribe((state, previous) => {
  if (previous.reachable && !state.reachable) useAuthStore.getState().setConnected(false);
});
reachability.onRecovered(() => void useAuthStore.getState().checkConnection());

export const selectHasKey = (s: AuthState) => s.apiKey !== "";
export const selectReady = (s: AuthState) => s.apiKey !== "" && s.isConnected;
