import { lazy, Suspense, type ComponentProps } from "react";

// The create form's fields load the first time a queued task is edited, not with the tasks page.
const EditTaskDialogImpl = lazy(() => import("./edit-task-dialog").then((m) => ({ default: m.EditTaskDialog })));

export function EditTaskDialog(props: ComponentProps<typeof EditTaskDialogImpl>) {
  if (!props.open) return null;
  return (
    <Suspense fallback={null}>
      <EditTaskDialogImpl {...props} />
    </Suspense>
  );
}
