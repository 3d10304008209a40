import { Pencil, Trash2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import type { BatchRow } from "../lib/row";

export interface RowHandlers {
  busy: boolean;
  /** Why a row cannot be sent as it stands, by its channel's rules. */
  problemOf: (row: BatchRow) => string | undefined;
  onEdit: (row: BatchRow) => void;
  onDelete: (id: string) => void;
  onImage: (id: string, file: File) => void;
}

/** A row's edit and delete buttons. */
export function RowActions({
  row,
  busy,
  onEdit,
  onDelete,
}: Omit<RowHandlers, "onImage" | "problemOf"> & { row: BatchRow }) {
  return (
    <div className="flex justify-end gap-1">
      <Button
        variant="ghost"
        size="icon-sm"
        title={t.batch.edit}
        aria-label={t.batch.edit}
        disabled={busy || row._status === "success"}
        onClick={() => onEdit(row)}
      >
        <Pencil />
      </Button>
      <Button
        variant="ghost"
        size="icon-sm"
        title={t.batch.delete}
        aria-label={t.batch.delete}
        disabled={busy}
        onClick={() => onDelete(row._id)}
        className="hover:bg-red-500/10 hover:text-red-500"
      >
        <Trash2 />
      </Button>
    </div>
  );
}
