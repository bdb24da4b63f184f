// Evaluates recorded filters and orderings against rows of a local table copy,
// the way the backend would answer the same query, and picks the column that
// identifies rows of a table when writing them back to the local store.

import type { FilterRecord, OrderingRecord, Row } from './query-records';
import { isAbsent, isRecord, readColumnValue } from './row-values';

/** Columns that may identify a row, in order of preference. */
export const keyColumnCandidates = ['id', 'uuid', 'sale_id', 'product_id', 'document_id'] as const;

function toComparableNumber(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return Number.NaN;
}

/**
 * Orders two values: two texts by UTF-16 code units (ISO dates sort
 * chronologically), anything else as numbers. Null when they cannot be compared.
 */
export function compareValues(a: unknown, b: unknown): number | null {
  if (typeof a === 'string' && typeof b === 'string') {
    if (a === b) return 0;
    return a < b ? -1 : 1;
  }
  const left = toComparableNumber(a);
  const right = toComparableNumber(b);
  if (Number.isNaN(left) || Number.isNaN(right)) return null;
  if (left === right) return 0;
  return left < right ? -1 : 1;
}

/**
 * Turns an ilike pattern into an anchored, case-blind regular expression:
 * "%" is any run of characters, "_" exactly one, neither crossing a line
 * break; every other character, backslash included, stands for itself.
 */
export function ilikeToPattern(pattern: unknown): RegExp {
  const text = isAbsent(pattern) ? '' : String(pattern).toLowerCase();
  let source = '';
  for (const char of text) {
    if (char === '%') source += '.*';
    else if (char === '_') source += '.';
    else source += char.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
  }
  return new RegExp(`^${source}$`, 'u');
}

function rowPassesFilter(row: Row, filter: FilterRecord): boolean {
  const value = readColumnValue(row, filter.column);
  switch (filter.type) {
    case 'eq':
      return value === filter.value;
    case 'in':
      return Array.isArray(filter.value) && filter.value.some((candidate) => candidate === value);
    case 'gte':
    case 'lte': {
      if (isAbsent(value)) return false;
      const order = compareValues(value, filter.value);
      if (order === null) return false;
      return filter.type === 'gte' ? order >= 0 : order <= 0;
    }
    case 'ilike':
      if (isAbsent(value)) return false;
      return ilikeToPattern(filter.value).test(String(value).toLowerCase());
    default:
      return true;
  }
}

/** The rows that satisfy every filter, as a new list. */
export function applyFilters(rows: readonly Row[], filters: readonly FilterRecord[]): Row[] {
  return rows.filter((row) => filters.every((filter) => rowPassesFilter(row, filter)));
}

function compareByOrdering(a: Row, b: Row, ordering: OrderingRecord): number {
  const left = readColumnValue(a, ordering.column);
  const right = readColumnValue(b, ordering.column);
  // Null and a missing field are both empty: they tie, whatever the direction.
  if (left === right || (isAbsent(left) && isAbsent(right))) return 0;
  const direction = ordering.ascending ? 1 : -1;
  // Empty values come last in ascending order and first in descending order.
  if (isAbsent(left)) return direction;
  if (isAbsent(right)) return -direction;
  const order = compareValues(left, right);
  if (order === null || order === 0) return 0;
  return order * direction;
}

/** A stable sort by each ordering in turn; ties keep their stored order. */
export function applyOrderings(rows: readonly Row[], orderings: readonly OrderingRecord[]): Row[] {
  if (orderings.length === 0) return [...rows];
  return [...rows].sort((a, b) => {
    for (const ordering of orderings) {
      const order = compareByOrdering(a, b, ordering);
      if (order !== 0) return order;
    }
    return 0;
  });
}

/** The first candidate column that the first row having any candidate value carries. */
export function detectKeyColumn(rows: readonly unknown[], fallback: string): string {
  for (const row of rows) {
    if (!isRecord(row)) continue;
    const column = keyColumnCandidates.find((candidate) => !isAbsent(row[candidate]));
    if (column) return column;
  }
  return fallback;
}

/** The column of the first "eq" filter on a candidate column. */
export function keyColumnFromFilters(filters: readonly FilterRecord[], fallback: string): string {
  const keyFilter = filters.find(
    (filter) => filter.type === 'eq' && (keyColumnCandidates as readonly string[]).includes(filter.column),
  );
  return keyFilter ? keyFilter.column : fallback;
}

/**
 * Whether values of the column identify single rows. The reference columns
 * among the candidates (a sale's lines all carry its `sale_id`) do not.
 */
export function isUniqueKeyColumn(column: string): boolean {
  return column === 'id' || column === 'uuid';
}
