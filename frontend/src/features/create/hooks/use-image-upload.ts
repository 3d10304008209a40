import { useCallback, useRef, useState } from "react";
import { toast } from "@/components/ui/toast";
import { t } from "@/i18n";
import { uploadImageToServer } from "@/lib/api";
import type { RefImage } from "../lib/form";
import { takeImages } from "../lib/take-images";

interface UploadOptions {
  held: number;
  limit: number;
  disabled: boolean;
  onUploaded: (images: RefImage[]) => void;
}

/**
 * Uploads offered files one after another. A batch of files lands whole or not at all, so a
 * failure halfway leaves the list as it was.
 */
export function useImageUpload(options: UploadOptions) {
  const [progress, setProgress] = useState<number | null>(null);
  // Files can arrive from a paste while an earlier render's values are stale.
  const latest = useRef(options);
  latest.current = options;
  const running = useRef(false);

  const addFiles = useCallback(async (offered: File[]) => {
    const { held, limit, disabled, onUploaded } = latest.current;
    if (disabled || running.current || offered.length === 0) return;
    const taken = takeImages(offered, held, limit);
    if (taken.kind === "full") {
      toast.error(t.create.uploader.tooMany(limit));
      return;
    }
    if (taken.kind === "invalid") {
      toast.error(taken.message);
      return;
    }
    running.current = true;
    setProgress(0);
    try {
      const uploaded: RefImage[] = [];
      for (const [i, file] of taken.files.entries()) {
        uploaded.push(await uploadImageToServer(file));
        setProgress(Math.round(((i + 1) / taken.files.length) * 100));
      }
      onUploaded(uploaded);
      // Files beyond the channel's limit are not silently lost: the toast says how many stayed out.
      toast.success(
        t.create.uploader.uploaded(uploaded.length),
        taken.left > 0 ? { description: t.create.uploader.partlyTaken(limit, taken.left) } : undefined,
      );
    } catch (err) {
      toast.error((err instanceof Error && err.message) || t.create.uploader.failed);
    } finally {
      running.current = false;
      setProgress(null);
    }
  }, []);

  return { addFiles, progress, uploading: progress !== null };
}
