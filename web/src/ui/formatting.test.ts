// Money and date formatting: French digit groups, the plain-space form for
// PDFs, and calendar dates that no time zone moves to another day.

import { describe, expect, it } from 'vitest';
import { formatDate, parseStoredDate, timeAgo, toCalendarDate } from './dates';
import { formatMoney, formatMoneyForPdf } from './money';

describe('formatMoney', () => {
  it.each([
    [1234567.5, '1\u202f234\u202f567,5\u00a0FCFA'],
    [0, '0\u00a0FCFA'],
    [-2500, '-2\u202f500\u00a0FCFA'],
    [999.999, '1\u202f000\u00a0FCFA'],
    ['15000', '15\u202f000\u00a0FCFA'],
    [null, '0\u00a0FCFA'],
    [Number.NaN, '0\u00a0FCFA'],
    ['abc', '0\u00a0FCFA'],
  ])('formats %s', (value, expected) => {
    expect(formatMoney(value)).toBe(expected);
  });

  it('gives PDFs plain spaces only', () => {
    expect(formatMoneyForPdf(1234567)).toBe('1 234 567 FCFA');
  });
});

describe('calendar dates', () => {
  it('keeps the stored day whatever the time zone', () => {
    // Run under a zone west of UTC, where new Date("2024-03-01") is 29 February.
    expect(process.env.TZ).toBe('America/New_York');
    expect(formatDate('2024-03-01')).toBe('01/03/2024');
    expect(formatDate('2024-12-31', 'd MMMM yyyy')).toBe('31 décembre 2024');
  });

  it('shows date-times in local time', () => {
    expect(formatDate('2024-03-01T03:00:00Z', 'dd/MM/yyyy HH:mm')).toBe('29/02/2024 22:00');
  });

  it('writes the local day back unchanged', () => {
    const date = parseStoredDate('2024-01-31');
    expect(date && toCalendarDate(date)).toBe('2024-01-31');
  });

  it.each([null, undefined, '', 'not a date', '2024-02-30'])('shows nothing for %s', (value) => {
    expect(formatDate(value)).toBe('');
  });

  it('tells the time elapsed in French', () => {
    expect(timeAgo('2024-03-01T10:00:00Z', new Date('2024-03-01T10:05:00Z'))).toBe('il y a 5 minutes');
  });
});
