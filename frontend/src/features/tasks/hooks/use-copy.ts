import { toast } from "@/components/ui/toast";
import { t } from "@/i18n";

async function writeClipboard(value: string) {
  if (navigator.clipboard?.writeText) {
    await navigator.clipboard.writeText(value);
    return;
  }
  // Older web views lack the async clipboard.
  const area = document.createElement("textarea");
  area.value = value;
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.append(area);
  area.select();
  document.execCommand("copy");
  area.remove();
}

/** Copies a value and confirms with "已复制" and what was copied. */
export async function copyWithToast(value: string, what: string) {
  try {
    await writeClipboard(value);
    toast.success(t.tasks.copied, { description: what });
  } catch (error) {
    console.error(error);
  }
}
