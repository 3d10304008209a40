import { lazy, Suspense, type ComponentProps } from "react";

// Dialog code loads the first time a dialog opens, not with the page.
const ConfirmDialogImpl = lazy(() => import("./confirm-dialog").then((m) => ({ default: m.ConfirmDialog })));
const VideoDialogImpl = lazy(() => import("./video-dialog").then((m) => ({ default: m.VideoDialog })));

export function ConfirmDialog(props: ComponentProps<typeof ConfirmDialogImpl>) {
  if (!props.open) return null;
  return (
    <Suspense fallback={null}>
      <ConfirmDialogImpl {...props} />
    </Suspense>
  );
}

export function VideoDialog(props: ComponentProps<typeof VideoDialogImpl>) {
  if (!props.open) return null;
  return (
    <Suspense fallback={null}>
      <VideoDialogImpl {...props} />
    </Suspense>
  );
}
