// A number field that lets the user type freely and hands the form what
// `parse` keeps of the text (a number, or '' for empty or not a number).

import { useState } from 'react';
import { Input, Label } from '../../../ui/form-fields';
import type { NumberValue } from '../product-records';

interface NumberFieldProps {
  id: string;
  label: string;
  value: NumberValue;
  parse(text: string): NumberValue;
  onChange(value: NumberValue): void;
}

export function NumberField({ id, label, value, parse, onChange }: NumberFieldProps) {
  // The typed text is kept apart so that "12." or "-" can be typed on the way.
  const [text, setText] = useState(() => String(value));
  return (
    <div className="grid content-start gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      <Input
        id={id}
        type="number"
        inputMode="decimal"
        placeholder="0"
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          onChange(parse(event.target.value));
        }}
      />
    </div>
  );
}
