import { NativeSelect } from "@/components/ui/native-select";

export interface Choice {
  value: string;
  label: string;
}

interface ChoiceSelectProps {
  id: string;
  value: string;
  choices: readonly Choice[];
  onChange: (value: string) => void;
  /** Label of a current value the list does not offer (a CSV row may hold one); it stays selectable. */
  unlistedLabel?: string;
  disabled?: boolean;
}

export function ChoiceSelect({ id, value, choices, onChange, unlistedLabel, disabled }: ChoiceSelectProps) {
  const unlisted = unlistedLabel !== undefined && !choices.some((c) => c.value === value);
  return (
    <NativeSelect
      id={id}
      value={value}
      disabled={disabled}
      aria-invalid={unlisted || undefined}
      onChange={(e) => onChange(e.target.value)}
      className={unlisted ? "[&>select]:border-red-500/60" : undefined}
    >
      {unlisted && <option value={value}>{unlistedLabel}</option>}
      {choices.map((c) => (
        <option key={c.value} value={c.value}>
          {c.label}
        </option>
      ))}
    </NativeSelect>
  );
}
