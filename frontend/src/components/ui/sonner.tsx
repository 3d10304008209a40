import { Toaster as Sonner, type ToasterProps } from "sonner";

export { toast } from "sonner";
import { useTheme } from "@/stores/theme";

// Toasts follow the theme that is shown. They are laid out one under another: in a collapsed
// stack the older ones peeked out behind the newest as unreadable slivers.
export function Toaster(props: ToasterProps) {
  const { shown } = useTheme();
  return (
    <Sonner
      theme={shown}
      position="top-center"
      richColors
      closeButton
      expand
      toastOptions={{ classNames: { toast: "backdrop-blur-xl" } }}
      {...props}
    />
  );
}
