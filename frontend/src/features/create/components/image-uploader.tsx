import { lazy, Suspense, useEffect, useRef, useState } from "react";
import type { RefImage } from "../lib/form";
import { useImageUpload } from "../hooks/use-image-upload";
import { CameraButton } from "./camera-button";
import { DropZone } from "./drop-zone";
import { ImageThumb } from "./image-thumb";

const ImagePreviewDialog = lazy(() => import("./image-preview-dialog"));

interface ImageUploaderProps {
  images: RefImage[];
  limit: number;
  disabled: boolean;
  onAdd: (images: RefImage[]) => void;
  onRemove: (index: number) => void;
}

/** Image files of a paste; empty when the clipboard holds none. */
function pastedImages(e: ClipboardEvent): File[] {
  const items = e.clipboardData ? [...e.clipboardData.items] : [];
  return items
    .filter((item) => item.kind === "file" && item.type.startsWith("image/"))
    .map((item) => item.getAsFile())
    .filter((file): file is File => file !== null);
}

export function ImageUploader({ images, limit, disabled, onAdd, onRemove }: ImageUploaderProps) {
  const [preview, setPreview] = useState<string | null>(null);
  // The preview leaves the page as soon as it closes, so it cannot hand the focus back itself.
  const opener = useRef<HTMLElement | null>(null);
  const { addFiles, progress, uploading } = useImageUpload({
    held: images.length,
    limit,
    disabled,
    onUploaded: onAdd,
  });
  const busy = disabled || uploading;

  // A paste of images anywhere on the page adds them; any other paste goes on as usual.
  useEffect(() => {
    if (busy) return;
    const onPaste = (e: ClipboardEvent) => {
      const files = pastedImages(e);
      if (files.length === 0) return;
      e.preventDefault();
      void addFiles(files);
    };
    document.addEventListener("paste", onPaste);
    return () => document.removeEventListener("paste", onPaste);
  }, [busy, addFiles]);

  return (
    <div className="space-y-3">
      {images.length > 0 && (
        <div className="grid grid-cols-3 gap-3 sm:grid-cols-5">
          {images.map((image, i) => (
            <ImageThumb
              key={`${i}-${image.localUrl}`}
              image={image}
              position={i + 1}
              total={images.length}
              disabled={busy}
              onOpen={() => {
                opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
                setPreview(image.localUrl);
              }}
              onRemove={() => onRemove(i)}
            />
          ))}
        </div>
      )}
      {images.length < limit && (
        <>
          <DropZone limit={limit} disabled={disabled} progress={progress} onFiles={(f) => void addFiles(f)} />
          <CameraButton disabled={busy} onFile={(f) => void addFiles(f)} />
        </>
      )}
      {preview !== null && (
        <Suspense fallback={null}>
          <ImagePreviewDialog
            url={preview}
            onClose={() => {
              setPreview(null);
              requestAnimationFrame(() => opener.current?.focus());
            }}
          />
        </Suspense>
      )}
    </div>
  );
}
