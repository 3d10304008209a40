import { HardDrive, Wallet } from "lucide-react";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { t } from "@/i18n";
import { formatBytes } from "@/lib/bytes";
import type { SpendPeriod } from "@/lib/types";
import { useStorage } from "../api/use-cleanup";
import { useSpend } from "../api/use-costs";
import { budgetLine, spendAmount, unknownLine } from "../lib/spend";

/** What the program's folders take and what the disk has left. */
export function StorageCard() {
  const storage = useStorage();
  const s = storage.data;
  return (
    <Card data-storage>
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-base">
          <HardDrive className="size-4 text-gold-400" />
          {t.library.storageTitle}
        </CardTitle>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">
        {storage.isError && (
          <p role="alert" className="text-red-500">
            {storage.error.message}
          </p>
        )}
        {s && (
          <>
            <p className="flex justify-between">
              <span className="text-muted-foreground">{t.library.storageUsed}</span>
              <span className="tabular-nums">{formatBytes(s.usedBytes)}</span>
            </p>
            <p className="flex justify-between">
              <span className="text-muted-foreground">{t.library.storageFree}</span>
              <span className="tabular-nums">{formatBytes(s.freeBytes)}</span>
            </p>
            <ul className="flex flex-wrap gap-x-4 gap-y-1 text-xs text-muted-foreground">
              {s.folders.map((f) => (
                <li key={f.name}>{`${t.library.folderNames[f.name] ?? f.name} ${formatBytes(f.bytes)}`}</li>
              ))}
            </ul>
          </>
        )}
      </CardContent>
    </Card>
  );
}

function Period({ label, period, unit }: { label: string; period: SpendPeriod; unit: string }) {
  const line = unknownLine(period);
  return (
    <div className="space-y-1">
      <p className="flex justify-between">
        <span className="text-muted-foreground">{label}</span>
        <span className="font-medium tabular-nums">{spendAmount(period, unit)}</span>
      </p>
      {period.providers.map((p) => (
        <p key={p.provider} className="flex justify-between pl-3 text-xs text-muted-foreground">
          <span>{p.provider}</span>
          <span className="tabular-nums">{spendAmount(p, unit)}</span>
        </p>
      ))}
      {line && <p className="pl-3 text-xs text-muted-foreground">{line}</p>}
    </div>
  );
}

/** Spend today, this month and in total, per provider; tasks of unknown price counted apart. */
export function SpendCard() {
  const spend = useSpend();
  const s = spend.data;
  const budget = s && budgetLine(s);
  return (
    <Card data-spend>
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-base">
          <Wallet className="size-4 text-gold-400" />
          {t.cost.spendTitle}
        </CardTitle>
      </CardHeader>
      <CardContent className="space-y-3 text-sm">
        {spend.isError && (
          <p role="alert" className="text-red-500">
            {spend.error.message}
          </p>
        )}
        {s && (
          <>
            {budget && <p className="text-xs text-gold-400">{budget}</p>}
            <Period label={t.cost.today} period={s.today} unit={s.unit} />
            <Period label={t.cost.month} period={s.month} unit={s.unit} />
            <Period label={t.cost.total} period={s.total} unit={s.unit} />
          </>
        )}
      </CardContent>
    </Card>
  );
}
