// Telephone input with a country chooser, giving E.164 numbers (default
// country France). Flags are drawn from a small bundled set so nothing is
// fetched from outside; other countries show their two-letter code.

import { BF, BJ, CD, CF, CG, CI, CM, FR, GA, GN, GQ, GW, ML, NE, SN, TD, TG } from 'country-flag-icons/react/3x2';
import type { ComponentType } from 'react';
import PhoneInput, { type Country, type Value } from 'react-phone-number-input';
import frenchLabels from 'react-phone-number-input/locale/fr';
import 'react-phone-number-input/style.css';

type FlagIcon = ComponentType<{ title?: string; className?: string }>;

// France and the countries that count in FCFA, with their neighbours in trade.
const bundledFlags: Partial<Record<Country, FlagIcon>> = {
  FR, CI, SN, ML, BF, NE, TG, BJ, GW, CM, GA, CG, TD, CF, GQ, GN, CD,
};

function CountryFlag({ country, countryName }: { country: Country; countryName: string }) {
  const Flag = bundledFlags[country];
  if (Flag) return <Flag title={countryName} className="h-full w-full" />;
  return <span className="text-[10px] font-semibold leading-none text-slate-600">{country}</span>;
}

interface PhoneFieldProps {
  id?: string;
  value: string | undefined;
  onChange(value: string | undefined): void;
  placeholder?: string;
}

export function PhoneField({ id, value, onChange, placeholder }: PhoneFieldProps) {
  return (
    <PhoneInput
      id={id}
      international={false}
      defaultCountry="FR"
      labels={frenchLabels}
      flagComponent={CountryFlag}
      value={(value || undefined) as Value | undefined}
      onChange={(next) => onChange(next || undefined)}
      placeholder={placeholder}
      className="flex h-10 w-full items-center gap-2 rounded-md border border-slate-300 bg-white px-3 text-sm focus-within:ring-2 focus-within:ring-blue-500 [&_input]:h-full [&_input]:flex-1 [&_input]:bg-transparent [&_input]:outline-none"
    />
  );
}
