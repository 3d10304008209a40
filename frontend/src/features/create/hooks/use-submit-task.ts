import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useState } from "react";
import { useNavigate } from "react-router";
import { toast } from "@/components/ui/toast";
import { t } from "@/i18n";
import { api, reuploadLocalImage } from "@/lib/api";
import { queueKeys, taskKeys } from "@/lib/query-keys";
import type { CreateTaskRequest } from "@/lib/types";
import { buildRequest, resolveRemoteUrls } from "../lib/build-request";
import type { CreateFormValues, RefImage } from "../lib/form";
import type { ProviderOption } from "@/lib/providers";

interface SubmitInput {
  form: CreateFormValues;
  images: RefImage[];
  entry: ProviderOption | undefined;
  count: number;
  /** Into the program's queue rather than straight to the gateway. */
  queue?: boolean;
}

/** How the form is being sent, while it is. */
export type Sending = "send" | "queue" | null;

const messageOf = (err: unknown) => (err instanceof Error && err.message) || t.create.unknownError;

/**
 * Sends one task or `count` copies, to the gateway or into the queue; on success clears the form
 * and moves to the task list.
 */
export function useSubmitTask(onSubmitted: () => void) {
  const [sending, setSending] = useState<Sending>(null);
  const navigate = useNavigate();
  const queryClient = useQueryClient();

  const submit = useCallback(
    async ({ form, images, entry, count, queue = false }: SubmitInput) => {
      setSending(queue ? "queue" : "send");
      try {
        const resolved = await resolveRemoteUrls(images, reuploadLocalImage);
        if (!resolved.ok) {
          toast.error(t.create.imageRehostFailed(resolved.image.localUrl), { description: resolved.error });
          return;
        }
        const request = buildRequest(form, images, resolved.urls, entry);
        let done = false;
        if (queue) {
          done = await queueCopies(request, count);
        } else if (count <= 1) {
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
          if (queue) void queryClient.invalidateQueries({ queryKey: queueKeys.all });
          onSubmitted();
          void navigate("/tasks");
        }
      } catch (err) {
        toast.error(t.create.submitFailed, { description: messageOf(err) });
      } finally {
        setSending(null);
      }
    },
    [navigate, onSubmitted, queryClient],
  );

  return { busy: sending !== null, sending, submit };
}

/** Queues `count` copies of the request; answers whether any went in. */
async function queueCopies(request: CreateTaskRequest, count: number): Promise<boolean> {
  const result = await api.queueTasks(Array.from({ length: Math.max(1, count) }, () => request));
  const refused = result.results?.find((r) => !r.success);
  const reason = refused && (refused.error || (refused.errors ?? []).join(", "));
  if (result.queuedCount > 0) {
    toast.success(t.queue.queued(result.queuedCount), {
      description: result.failedCount > 0 ? `${t.queue.notQueued(result.failedCount)}: ${reason}` : undefined,
    });
    return true;
  }
  toast.error(t.queue.addFailed, { description: reason || t.create.unknownError });
  return false;
}
