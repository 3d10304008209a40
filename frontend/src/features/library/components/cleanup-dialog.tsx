import { useState, type ChangeEvent } from "react";
import { toast } from "@/components/ui/toast";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { t } from "@/i18n";
import { formatBytes } from "@/lib/bytes";
import type { CleanupRequest, CleanupResult } from "@/lib/types";
import { useCleanup } from "../api/use-cleanup";
import { cleanupRequest } from "../lib/cleanup-form";

const FORM_ERRORS = { needRule: () => t.library.cleanupNeedRule, badNumber: () => t.library.cleanupBadNumber };

/**
 * Clean-up by age and/or down to a size: a dry run shows what would go, and only the confirmation
 * of that same request removes anything.
 */
export function CleanupDialog({ onClose }: { onClose: () => void }) {
  const [days, setDays] = useState("");
  const [gigabytes, setGigabytes] = useState("");
  const [error, setError] = useState("");
  const [preview, setPreview] = useState<{ req: CleanupRequest; result: CleanupResult } | null>(null);
  const cleanup = useCleanup();

  const edit = (set: (v: string) => void) => (e: ChangeEvent<HTMLInputElement>) => {
    set(e.target.value);
    setPreview(null);
    setError("");
  };

  const runPreview = () => {
    const req = cleanupRequest(days, gigabytes);
    if ("error" in req) return setError(FORM_ERRORS[req.error]());
    cleanup.mutate(req, {
      onSuccess: (result) => setPreview({ req, result }),
      onError: (err) => setError(err.message),
    });
  };

  const confirm = () => {
    if (!preview) return;
    cleanup.mutate(
      { ...preview.req, dryRun: false },
      {
        onSuccess: (result) => {
          toast.success(t.library.cleanupDone(result.count, formatBytes(result.bytes)));
          onClose();
        },
        onError: (err) => setError(`${t.library.cleanupFailed}: ${err.message}`),
      },
    );
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>{t.library.cleanupTitle}</DialogTitle>
          <DialogDescription>{t.library.cleanupHint}</DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4 sm:grid-cols-2"
          onSubmit={(e) => {
            e.preventDefault();
            runPreview();
          }}
        >
          <div className="space-y-1.5">
            <Label htmlFor="cleanup-days">{t.library.olderThan}</Label>
            <Input id="cleanup-days" inputMode="numeric" value={days} onChange={edit(setDays)} />
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="cleanup-gb">{t.library.keepAtMost}</Label>
            <Input id="cleanup-gb" inputMode="decimal" value={gigabytes} onChange={edit(setGigabytes)} />
          </div>
          <button type="submit" hidden />
        </form>
        {error && (
          <p role="alert" className="text-sm text-red-500 dark:text-red-400">
            {error}
          </p>
        )}
        {preview && (
          <div role="status" className="space-y-1 rounded-lg border border-gold-400/30 bg-gold-400/5 p-3 text-sm">
            <p className="font-medium">
              {preview.result.count > 0
                ? t.library.cleanupWillRemove(preview.result.count, formatBytes(preview.result.bytes))
                : t.library.cleanupNothing}
            </p>
            {preview.result.starredBytes > 0 && (
              <p className="text-xs text-muted-foreground">
                {t.library.cleanupStarredKept(formatBytes(preview.result.starredBytes))}
              </p>
            )}
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t.tasks.cancel}
          </Button>
          {preview && preview.result.count > 0 ? (
            <Button variant="destructive" disabled={cleanup.isPending} onClick={confirm}>
              {t.library.cleanupConfirm}
            </Button>
          ) : (
            <Button disabled={cleanup.isPending} onClick={runPreview}>
              {t.library.cleanupPreview}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
