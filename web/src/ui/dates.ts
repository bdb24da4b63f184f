// Date helpers. Calendar dates are stored as "YYYY-MM-DD" and mean a day, not
// an instant: they are read as local days so that no time zone moves them to
// the day before. Date-times are instants, shown in local time.

import { format, formatDistance, isValid, parseISO } from 'date-fns';
import { fr } from 'date-fns/locale';

const calendarDatePattern = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Reads a calendar date or a date-time; null when it is not a valid one. */
export function parseStoredDate(value: string | Date | null | undefined): Date | null {
  if (value === null || value === undefined || value === '') return null;
  if (value instanceof Date) return isValid(value) ? value : null;
  const day = calendarDatePattern.exec(value);
  if (!day) {
    const instant = parseISO(value);
    return isValid(instant) ? instant : null;
  }
  const [year, month, dayOfMonth] = [Number(day[1]), Number(day[2]) - 1, Number(day[3])];
  const date = new Date(year, month, dayOfMonth);
  // new Date rolls 30 February over into March: such a date is not valid.
  return date.getMonth() === month && date.getDate() === dayOfMonth ? date : null;
}

/** "05/03/2024" by default; any date-fns pattern with French names otherwise. */
export function formatDate(value: string | Date | null | undefined, pattern = 'dd/MM/yyyy'): string {
  const date = parseStoredDate(value);
  return date ? format(date, pattern, { locale: fr }) : '';
}

/** "5 mars 2024". */
export function formatLongDate(value: string | Date | null | undefined): string {
  return formatDate(value, 'd MMMM yyyy');
}

/** The local day of a moment as a stored calendar date ("YYYY-MM-DD"). */
export function toCalendarDate(date: Date = new Date()): string {
  return format(date, 'yyyy-MM-dd');
}

/** "il y a 5 minutes": the time elapsed since a moment, in French. */
export function timeAgo(value: string | Date | null | undefined, now: Date = new Date()): string {
  const date = parseStoredDate(value);
  return date ? `il y a ${formatDistance(date, now, { locale: fr })}` : '';
}
