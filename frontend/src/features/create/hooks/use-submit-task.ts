import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useState } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { t } from "@/i18n";
import { api, reuploadLocalImage } from "@/lib/api";
import { taskKeys } from "@/lib/query-keys";
import { buildRequest, resolveRemoteUrls } from "../lib/build-request";
import type { CreateFormValues, RefImage } from "../lib/form";
import type { ProviderOption } from "@/lib/providers";

interface SubmitInput {
  form: CreateFormValues;
  images: RefImage[];
  entry: ProviderOption | undefined;
  count: number;
}

const messageOf = (err: unknown) => (err instanceof Error && err.message) || t.create.unknownError;

/** Sends one task or `count` copies; on success clears the form and moves to the task list. */
export function useSubmitTask(onSubmitted: () => void) {
  const [busy, setBusy] = useState(false);
  const navigate = useNavigate();
  const queryClient = useQueryClient();

  const submit = useCallback(
    async ({ form, images, entry, count }: SubmitInput) => {
      setBusy(true);
      try {
        const resolved = await resolveRemoteUrls(images, reuploadLocalImage);
        if (!resolved.ok) {
          toast.error(t.create.imageRehostFailed(resolved.image.localUrl), { description: resolved.error });
          return;
        }
        const request = buildRequest(form, images, resolved.urls, entry);
        let done = false;
        if (count <= 1) {
          const result = await api.submitTask(request);
          if (result.success) {
            toast.success(t.create.submitted, { description: t.create.submittedId(result.taskId ?? "") });
            done = true;
          } else {
            toast.error(t.create.submitFailed, { description: result.error || (result.errors ?? []).join(", ") });
          }
        } else {
          const result = await api.submitBatch(Array.from({ length: count }, () => request));
          if (result.successCount > 0) {
            toast.success(t.create.batchSubmitted, {
              description: t.create.batchCounts(result.successCount, result.failedCount),
            });
            done = true;
          } else {
            toast.error(t.create.batchFailed, { description: t.create.batchAllFailed });
          }
        }
        if (done) {
          void queryClient.invalidateQueries({ queryKey: taskKeys.all });
          onSubmitted();
          void navigate("/tasks");
        }
      } catch (err) {
        toast.error(t.create.submitFailed, { description: messageOf(err) });
      } finally {
        setBusy(false);
      }
    },
    [navigate, onSubmitted, queryClient],
  );

  return { busy, submit };
}
