import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";

export function Label({ className, ...props }: ComponentProps<"label">) {
  // The caller ties it to its control (htmlFor), which this primitive cannot see.
  // eslint-disable-next-line jsx-a11y/label-has-associated-control
  return <label data-slot="label" className={cn("text-sm font-medium leading-none", className)} {...props} />;
}
