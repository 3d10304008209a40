import { useCallback, useEffect, useRef, useState } from "react";
import type { ProviderOption } from "@/lib/providers";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { t } from "@/i18n";
import { api, uploadImageToServer, validateImageFile } from "@/lib/api";
import { assignImages, sortByName, withLocalImage } from "../lib/bulk-images";
import { rowProblem } from "../lib/channel-rules";
import { csvRecordsToRows } from "../lib/csv-rows";
import { INITIAL_DEFAULTS, type BatchDefaults } from "../lib/options";
import { readCsvFile } from "../lib/read-csv";
import { resultError, submitInChunks, toRequest } from "../lib/requests";
import { newManualRow, rowStamp, type BatchRow } from "../lib/row";
import { loadTable, saveTable, type SavedTable } from "../lib/saved-table";

export type Phase = "idle" | "uploading" | "submitting";

export interface BatchProgress {
  phase: Phase;
  upload: number;
  submit: number;
  successes: number;
  failures: number;
}

const IDLE: BatchProgress = { phase: "idle", upload: 0, submit: 0, successes: 0, failures: 0 };
const MOVE_DELAY_MS = 2000;

const preview = (file: File) => URL.createObjectURL(file);
const release = (row: Pick<BatchRow, "_localImagePreview"> | undefined) => {
  if (row?._localImagePreview) URL.revokeObjectURL(row._localImagePreview);
};
const messageOf = (err: unknown) => (err instanceof Error ? err.message : "");

/**
 * The batch table and everything done to it, checked against the rules of `channels`. The table
 * is kept in the browser's storage until it is submitted or cleared, so leaving the page loses nothing.
 */
export function useBatch(channels: readonly ProviderOption[]) {
  const navigate = useNavigate();
  const [rows, setRowsState] = useState<BatchRow[]>([]);
  // The submit steps read the table between awaits, so the latest version is kept here as well.
  const rowsRef = useRef<BatchRow[]>([]);
  const [defaults, setDefaults] = useState<BatchDefaults>(INITIAL_DEFAULTS);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [progress, setProgress] = useState<BatchProgress>(IDLE);
  // Every task this table has created, for the report; a retry adds its new tasks to the first ones.
  const [taskIds, setTaskIds] = useState<string[]>([]);
  // The pre-rendered page knows no stored table: it comes back once the page runs, and nothing is
  // stored over it before then.
  const [restored, setRestored] = useState(false);
  const moveTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const channelsRef = useRef(channels);
  channelsRef.current = channels;
  const problemOf = useCallback((row: BatchRow) => rowProblem(row, channelsRef.current), []);

  const update = useCallback((change: (rows: BatchRow[]) => BatchRow[]) => {
    rowsRef.current = change(rowsRef.current);
    setRowsState(rowsRef.current);
  }, []);
  const patch = useCallback(
    (ids: ReadonlySet<string>, change: (row: BatchRow) => BatchRow) =>
      update((rs) => rs.map((r) => (ids.has(r._id) ? change(r) : r))),
    [update],
  );

  useEffect(() => {
    const saved: SavedTable | undefined = loadTable();
    if (saved) {
      update(() => saved.rows);
      setDefaults(saved.defaults);
      setTaskIds(saved.taskIds);
      const waiting = saved.rows.filter((r) => r._status !== "success").length;
      if (waiting > 0) toast.info(t.batch.restored(waiting));
    }
    setRestored(true);
  }, [update]);

  useEffect(() => {
    if (restored) saveTable({ rows, defaults, taskIds });
  }, [restored, rows, defaults, taskIds]);

  useEffect(
    () => () => {
      clearTimeout(moveTimer.current);
      rowsRef.current.forEach(release);
    },
    [],
  );

  const importCsv = useCallback(
    async (file: File) => {
      if (!file.name.toLowerCase().endsWith(".csv")) {
        toast.error(t.batch.csvFailed, { description: t.batch.csvNotCsv });
        return;
      }
      try {
        const records = await readCsvFile(file);
        const added = csvRecordsToRows(records, defaults, rowStamp(), channelsRef.current);
        update((rs) => [...rs, ...added]);
        const bad = added.filter((r) => problemOf(r)).length;
        if (bad > 0) toast.warning(t.batch.importedWithProblems(added.length, bad));
        else toast.success(t.batch.imported(added.length));
      } catch (err) {
        toast.error(t.batch.csvFailed, { description: messageOf(err) });
      }
    },
    [defaults, problemOf, update],
  );

  const attachBulk = useCallback(
    (dropped: File[]) => {
      const files = sortByName(dropped);
      for (const file of files) {
        const problem = validateImageFile(file);
        if (problem) {
          toast.error(t.batch.fileError(file.name, problem));
          return;
        }
      }
      const { rows: next, attached, left } = assignImages(rowsRef.current, files, preview);
      update(() => next);
      if (left > 0) toast.info(t.batch.imagesLeftOver(attached, left));
      else toast.success(t.batch.imagesAttached(attached));
    },
    [update],
  );

  const attachOne = useCallback(
    (id: string, file: File) => {
      const problem = validateImageFile(file);
      if (problem) {
        toast.error(problem);
        return;
      }
      patch(new Set([id]), (row) => {
        release(row);
        return withLocalImage(row, file, preview);
      });
      toast.success(t.batch.imageAdded);
    },
    [patch],
  );

  const addRow = useCallback(() => {
    const row = newManualRow(defaults);
    update((rs) => [...rs, row]);
    return row;
  }, [defaults, update]);

  const saveRow = useCallback(
    (edited: BatchRow) =>
      update((rs) =>
        rs.map((r) => {
          if (r._id !== edited._id) return r;
          if (r._localImagePreview !== edited._localImagePreview) release(r);
          return { ...edited, _status: r._status };
        }),
      ),
    [update],
  );

  const deleteRow = useCallback(
    (id: string) =>
      update((rs) => {
        release(rs.find((r) => r._id === id));
        return rs.filter((r) => r._id !== id);
      }),
    [update],
  );

  const clear = useCallback(() => {
    rowsRef.current.forEach(release);
    update(() => []);
    setProgress(IDLE);
    setTaskIds([]);
  }, [update]);

  /** Uploads the rows' images at once; answers how many failed. */
  const uploadImages = useCallback(
    async (uploads: BatchRow[]): Promise<number> => {
      setProgress((p) => ({ ...p, phase: "uploading" }));
      patch(new Set(uploads.map((r) => r._id)), (r) => ({ ...r, _status: "uploading" }));
      let ended = 0;
      let failed = 0;
      await Promise.all(
        uploads.map(async (row) => {
          let change: Partial<BatchRow>;
          try {
            const { remoteUrl } = await uploadImageToServer(row._localImage!);
            change = { _status: "pending", _remoteImageUrl: remoteUrl };
          } catch (err) {
            failed++;
            change = { _status: "error", _error: t.batch.uploadFailed(messageOf(err) || t.batch.unknownError) };
          }
          ended++;
          setProgress((p) => ({ ...p, upload: Math.round((ended * 100) / uploads.length) }));
          patch(new Set([row._id]), (r) => ({ ...r, ...change }));
        }),
      );
      return failed;
    },
    [patch],
  );

  // Rows whose image did not upload count as failures of the run, so such a run never moves on.
  const sendRows = useCallback(
    async (toSend: BatchRow[], uploadFailures: number, skipped: number) => {
      setProgress((p) => ({ ...p, phase: "submitting" }));
      patch(new Set(toSend.map((r) => r._id)), (r) => ({ ...r, _status: "submitted", _error: undefined }));
      const outcomes = await submitInChunks(toSend.map(toRequest), api.submitBatch, (sent) =>
        setProgress((p) => ({ ...p, submit: Math.round((sent * 100) / toSend.length) })),
      );

      const byId = new Map<string, Partial<BatchRow>>();
      let successes = 0;
      toSend.forEach((row, i) => {
        const outcome = outcomes[i]!;
        if ("result" in outcome && outcome.result.success) {
          successes++;
          byId.set(row._id, { _status: "success", _error: undefined });
        } else {
          const error = "result" in outcome ? resultError(outcome.result, t.batch.submitFailedRow) : outcome.failure;
          byId.set(row._id, { _status: "error", _error: error || t.batch.submitFailedRow });
        }
      });
      patch(new Set(byId.keys()), (r) => ({ ...r, ...byId.get(r._id) }));
      const created = outcomes.flatMap((o) => ("result" in o && o.result.taskId ? [o.result.taskId] : []));
      if (created.length > 0) setTaskIds((ids) => [...ids, ...created]);
      const failures = toSend.length - successes + uploadFailures;
      setProgress((p) => ({ ...p, submit: 100, successes, failures }));

      if (outcomes.every((o) => "failure" in o)) {
        const first = outcomes.find((o) => "failure" in o && o.failure) as { failure: string } | undefined;
        toast.error(t.batch.batchFailed, { description: first?.failure || t.batch.unknownError });
        return;
      }
      toast.success(t.batch.batchDone, { description: t.batch.batchDoneLine(successes, failures) });
      if (skipped > 0) toast.warning(t.batch.skippedInvalid(skipped));
      if (successes > 0 && failures === 0 && skipped === 0) {
        moveTimer.current = setTimeout(() => void navigate("/tasks"), MOVE_DELAY_MS);
      }
    },
    [navigate, patch],
  );

  const submit = useCallback(async () => {
    if (busyRef.current) return;
    if (!rowsRef.current.some((r) => r._status === "pending")) {
      toast.error(t.batch.nothingPending);
      return;
    }
    busyRef.current = true;
    setBusy(true);
    setProgress(IDLE);
    try {
      // A row its channel would refuse is neither uploaded nor sent; its reason shows on the row.
      const sendable = (r: BatchRow) => r._status === "pending" && !problemOf(r);
      const skipped = rowsRef.current.filter(
        (r) => r._status === "pending" && r.prompt.trim() !== "" && problemOf(r),
      ).length;
      const uploads = rowsRef.current.filter((r) => sendable(r) && r._localImage);
      const uploadFailures = uploads.length > 0 ? await uploadImages(uploads) : 0;
      const toSend = rowsRef.current.filter((r) => sendable(r) && r.prompt.trim() !== "");
      if (toSend.length === 0) {
        if (skipped > 0) toast.error(t.batch.nothingValid, { description: t.batch.skippedInvalid(skipped) });
        else toast.error(t.batch.nothingValid);
        return;
      }
      await sendRows(toSend, uploadFailures, skipped);
    } finally {
      busyRef.current = false;
      setBusy(false);
      setProgress((p) => ({ ...p, phase: "idle" }));
    }
  }, [problemOf, sendRows, uploadImages]);

  const retryFailed = useCallback(() => {
    const failed = rowsRef.current.filter((r) => r._status === "error");
    if (failed.length === 0) {
      toast.info(t.batch.noFailed);
      return;
    }
    patch(new Set(failed.map((r) => r._id)), (r) => ({ ...r, _status: "pending", _error: undefined }));
    toast.info(t.batch.retrying(failed.length));
    void submit();
  }, [patch, submit]);

  return {
    rows,
    defaults,
    setDefaults,
    busy,
    progress,
    importCsv,
    attachBulk,
    attachOne,
    addRow,
    saveRow,
    deleteRow,
    clear,
    submit,
    retryFailed,
    taskIds,
    problemOf,
  };
}

export type BatchState = ReturnType<typeof useBatch>;
