import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { cn } from "@/lib/utils";

interface SectionCardProps {
  icon: LucideIcon;
  title: string;
  description: string;
  aside?: ReactNode;
  className?: string;
  children: ReactNode;
}

export function SectionCard({ icon: Icon, title, description, aside, className, children }: SectionCardProps) {
  return (
    <Card className={cn("animate-fade-up", className)}>
      <CardHeader className="flex-row items-start justify-between gap-3">
        <div className="flex min-w-0 items-start gap-3">
          <span className="flex size-9 shrink-0 items-center justify-center rounded-xl bg-gold-400/10 text-gold-400 ring-1 ring-gold-400/20">
            <Icon className="size-4" />
          </span>
          <div className="min-w-0 space-y-1.5">
            <CardTitle>{title}</CardTitle>
            <CardDescription className="text-xs sm:text-sm">{description}</CardDescription>
          </div>
        </div>
        {aside}
      </CardHeader>
      <CardContent className="space-y-4">{children}</CardContent>
    </Card>
  );
}
