import { lazy, Suspense } from "react";
import type { EditDialogProps } from "./edit-dialog";

// The dialog's code loads the first time a row is edited, not with the page.
const EditDialogImpl = lazy(() => import("./edit-dialog").then((m) => ({ default: m.EditDialog })));

export function EditDialog(props: EditDialogProps) {
  if (!props.open) return null;
  return (
    <Suspense fallback={null}>
      <EditDialogImpl key={props.row._id} {...props} />
    </Suspense>
  );
}
