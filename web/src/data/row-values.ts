// Small helpers on plain rows: deep copies that keep plain data only,
// key values for rows written without a connection, nested column reads,
// and the emptiness tests the offline rules rely on.

import type { Row } from './query-records';

/**
 * Deep copy through JSON text, so the store never shares an object with a
 * caller: undefined fields and functions are dropped, dates become ISO text,
 * non-finite numbers become null. A missing value gives an empty record.
 */
export function cloneRecord<T = Row>(value: T | null | undefined): T {
  if (value === null || value === undefined) return {} as T;
  return JSON.parse(JSON.stringify(value)) as T;
}

/**
 * A version-4 UUID for a row created offline. It is sent to the backend on
 * replay, whose key columns are UUIDs, so even without `randomUUID` (pages
 * served over plain http outside localhost) the value keeps the UUID form.
 */
export function generateOfflineId(): string {
  const cryptoApi = globalThis.crypto as Crypto | undefined;
  if (typeof cryptoApi?.randomUUID === 'function') return cryptoApi.randomUUID();

  const bytes = new Uint8Array(16);
  if (typeof cryptoApi?.getRandomValues === 'function') {
    cryptoApi.getRandomValues(bytes);
  } else {
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  }
  bytes[6] = (bytes[6] & 0x0f) | 0x40; // version 4
  bytes[8] = (bytes[8] & 0x3f) | 0x80; // RFC 4122 variant
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The current time as UTC ISO 8601 text with milliseconds. */
export function currentTimestamp(): string {
  return new Date().toISOString();
}

export function isRecord(value: unknown): value is Row {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Null and undefined: the "no value" of filters, orderings and key columns. */
export function isAbsent(value: unknown): value is null | undefined {
  return value === null || value === undefined;
}

/**
 * The value of a column in a row. A dotted name follows nested records one
 * level per part (an embedded relation such as `clients.name`).
 */
export function readColumnValue(row: unknown, column: string): unknown {
  if (!isRecord(row)) return undefined;
  if (!column.includes('.')) return row[column];
  let current: unknown = row;
  for (const part of column.split('.')) {
    if (!isRecord(current)) return undefined;
    current = current[part];
  }
  return current;
}

export function hasOwnField(row: Row, field: string): boolean {
  return Object.prototype.hasOwnProperty.call(row, field);
}
