import { Toaster as Sonner, type ToasterProps } from "sonner";
import { useTheme } from "@/stores/theme";

// Toasts follow the theme that is shown.
export function Toaster(props: ToasterProps) {
  const { shown } = useTheme();
  return (
    <Sonner
      theme={shown}
      position="top-center"
      richColors
      closeButton
      toastOptions={{ classNames: { toast: "backdrop-blur-xl" } }}
      {...props}
    />
  );
}
