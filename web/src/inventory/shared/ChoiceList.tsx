// A choice list of backend rows (id and name) on Radix Select, with a
// placeholder while nothing is chosen and an optional "no choice" entry.

import * as Select from '@radix-ui/react-select';
import { Check, ChevronDown } from 'lucide-react';

export interface Choice {
  id: string;
  name: string;
}

/** Radix Select items need a non-empty value; this one stands for "none". */
const noChoiceValue = '__none__';

interface ChoiceListProps {
  id: string;
  choices: readonly Choice[];
  value: string | null;
  placeholder: string;
  onChange(value: string | null): void;
  /** When given, an entry with this label clears the choice. */
  noChoiceLabel?: string;
}

export function ChoiceList({ id, choices, value, placeholder, onChange, noChoiceLabel }: ChoiceListProps) {
  return (
    <Select.Root value={value ?? ''} onValueChange={(next) => onChange(next === noChoiceValue ? null : next)}>
      <Select.Trigger
        id={id}
        className="flex h-10 w-full items-center justify-between rounded-md border border-slate-300 bg-white px-3 text-left text-sm text-slate-900 focus:outline-none focus:ring-2 focus:ring-blue-500 data-[placeholder]:text-slate-400"
      >
        <Select.Value placeholder={placeholder} />
        <Select.Icon>
          <ChevronDown className="h-4 w-4 text-slate-500" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content position="popper" sideOffset={4} className="z-[60] max-h-72 min-w-[var(--radix-select-trigger-width)] overflow-hidden rounded-md border border-slate-200 bg-white shadow-lg">
          <Select.Viewport className="p-1">
            {noChoiceLabel && <ChoiceItem value={noChoiceValue} label={noChoiceLabel} />}
            {choices.map((choice) => (
              <ChoiceItem key={choice.id} value={choice.id} label={choice.name} />
            ))}
          </Select.Viewport>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}

function ChoiceItem({ value, label }: { value: string; label: string }) {
  return (
    <Select.Item
      value={value}
      className="relative flex cursor-pointer select-none items-center rounded py-1.5 pl-7 pr-2 text-sm outline-none data-[highlighted]:bg-slate-100"
    >
      <Select.ItemIndicator className="absolute left-2">
        <Check className="h-4 w-4" />
      </Select.ItemIndicator>
      <Select.ItemText>{label}</Select.ItemText>
    </Select.Item>
  );
}
