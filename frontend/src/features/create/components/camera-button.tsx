import { Camera } from "lucide-react";
import { useRef } from "react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";

/** Opens the device camera (the rear one where there is one); on a desktop, a file picker. */
export function CameraButton({ disabled, onFile }: { disabled: boolean; onFile: (files: File[]) => void }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <input
        ref={input}
        type="file"
        accept="image/*"
        capture="environment"
        hidden
        data-testid="camera-input"
        onChange={(e) => {
          const files = [...(e.target.files ?? [])].slice(0, 1);
          e.target.value = "";
          onFile(files);
        }}
      />
      <Button
        type="button"
        variant="outline"
        size="sm"
        className="w-full sm:w-auto"
        disabled={disabled}
        onClick={() => input.current?.click()}
      >
        <Camera />
        {t.create.uploader.camera}
      </Button>
    </>
  );
}
