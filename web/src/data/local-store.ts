// The local store a desktop host may offer as `window.desktopAPI.database`,
// and the two environment tests the data layer decides its mode by.
// Only desktop-data-client.ts calls the store itself.

import type { PendingOperation, QueuedOperation, Row } from './query-records';

/** What the interface requires of a host's local store; every call is asynchronous. */
export interface LocalStore {
  getTable(table: string): Promise<Row[]>;
  replaceTable(table: string, records: Row[]): Promise<unknown>;
  upsertRecords(table: string, records: Row[], keyColumn: string): Promise<unknown>;
  getItem(key: string): Promise<unknown>;
  setItem(key: string, value: unknown): Promise<unknown>;
  clearTable(table: string): Promise<unknown>;
  enqueueOperation(operation: QueuedOperation): Promise<unknown>;
  getPendingOperations(): Promise<PendingOperation[]>;
  markOperationProcessed(id: PendingOperation['id']): Promise<unknown>;
  clearQueue(): Promise<unknown>;
}

/** The part of a desktop host's global object that the data layer reads. */
export interface DesktopApi {
  database?: LocalStore;
  [member: string]: unknown;
}

declare global {
  interface Window {
    desktopAPI?: DesktopApi;
  }
}

/** The host's local store, looked up anew at every call. */
export function findLocalStore(): LocalStore | null {
  if (typeof window === 'undefined') return null;
  const store = window.desktopAPI?.database;
  return store ? store : null;
}

/** True when a desktop host offers a local store right now. */
export function hasLocalStore(): boolean {
  return findLocalStore() !== null;
}

/** The web view's own connectivity report; true when it gives none. */
export function isOnline(): boolean {
  if (typeof navigator === 'undefined' || typeof navigator.onLine !== 'boolean') return true;
  return navigator.onLine;
}
