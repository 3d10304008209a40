import { useCallback, useEffect, useState } from "react";
import { useAuthStore } from "@/stores/auth";

const CHECK_INTERVAL_MS = 30_000;

/** Tests the connection now and every 30 s while mounted with a key; re-tests when the key changes. */
export function useConnectionCheck() {
  const apiKey = useAuthStore((s) => s.apiKey);
  const [checking, setChecking] = useState(false);

  const check = useCallback(async () => {
    setChecking(true);
    try {
      await useAuthStore.getState().checkConnection();
    } finally {
      setChecking(false);
    }
  }, []);

  useEffect(() => {
    if (!apiKey) return;
    void check();
    const timer = setInterval(() => void check(), CHECK_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [apiKey, check]);

  return { checking, check };
}
