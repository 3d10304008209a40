import { useState, type ReactNode } from "react";
import { cn } from "@/lib/utils";

/** An image that gives way to `fallback` when it cannot be loaded. */
export function PreviewImage({
  src,
  alt,
  fallback,
  className,
}: {
  src: string;
  alt: string;
  fallback: ReactNode;
  className?: string;
}) {
  const [broken, setBroken] = useState<string>();
  if (broken === src) return <>{fallback}</>;
  return (
    <img
      src={src}
      alt={alt}
      loading="lazy"
      draggable={false}
      onError={() => setBroken(src)}
      className={cn("size-full object-cover", className)}
    />
  );
}
