import { Star } from "lucide-react";
import { Button } from "@/components/ui/button";
import { NativeSelect } from "@/components/ui/native-select";
import { t } from "@/i18n";
import { providerOptions } from "@/lib/providers";
import { useProvidersConfig } from "@/hooks/use-create-settings";
import { useTags } from "@/features/library";
import { TaskSearchBox } from "@/components/ui/search-box";
import type { GalleryFilter } from "../api/use-gallery";

interface FiltersProps {
  filter: GalleryFilter;
  search: string;
  onSearch: (text: string) => void;
  onClearSearch: () => void;
  onChange: (change: Partial<GalleryFilter>) => void;
}

export function GalleryFilters({ filter, search, onSearch, onClearSearch, onChange }: FiltersProps) {
  const providers = providerOptions(useProvidersConfig().data);
  const tags = useTags().data ?? [];
  return (
    <div className="flex flex-col gap-2 sm:flex-row sm:flex-wrap sm:items-center">
      <TaskSearchBox value={search} onChange={onSearch} onClear={onClearSearch} className="w-full sm:w-56 lg:w-64" />
      <div className="flex gap-2">
        <NativeSelect
          aria-label={t.library.allProviders}
          value={filter.provider ?? ""}
          onChange={(e) => onChange({ provider: e.target.value || undefined })}
          className="w-full sm:w-40"
        >
          <option value="">{t.library.allProviders}</option>
          {providers.map((p) => (
            <option key={p.name} value={p.name}>
              {p.displayName}
            </option>
          ))}
        </NativeSelect>
        <NativeSelect
          aria-label={t.library.allTags}
          value={filter.tag ?? ""}
          onChange={(e) => onChange({ tag: e.target.value || undefined })}
          className="w-full sm:w-40"
        >
          <option value="">{t.library.allTags}</option>
          {tags.map((tag) => (
            <option key={tag.tag} value={tag.tag}>
              {`${tag.tag} (${tag.count})`}
            </option>
          ))}
        </NativeSelect>
      </div>
      <Button
        variant="outline"
        size="sm"
        aria-pressed={!!filter.starred}
        onClick={() => onChange({ starred: !filter.starred || undefined })}
        className={filter.starred ? "border-gold-400/60 text-gold-400" : undefined}
      >
        <Star className={filter.starred ? "fill-current" : undefined} />
        {t.library.starredOnly}
      </Button>
    </div>
  );
}
