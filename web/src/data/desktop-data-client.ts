// The only road from the interface to the desktop host's local store. An
// absent store or a missing first argument gives a harmless empty answer
// without calling the store; a failing store is logged and gives the same.

import { findLocalStore, type LocalStore } from './local-store';
import type { PendingOperation, QueuedOperation, Row } from './query-records';
import { isRecord } from './row-values';

function isMissing(argument: unknown): boolean {
  if (argument === null || argument === undefined || argument === '') return true;
  return isRecord(argument) && Object.keys(argument).length === 0;
}

/**
 * Calls one store operation, or answers `fallback` when there is no store,
 * when the first argument is missing, or when the store fails.
 */
async function callStore<T>(
  operation: keyof LocalStore,
  fallback: () => T,
  args: readonly unknown[],
  firstArgumentRequired: boolean,
): Promise<T> {
  const store = findLocalStore();
  if (!store || (firstArgumentRequired && isMissing(args[0]))) return fallback();
  try {
    const call = store[operation] as (...callArgs: unknown[]) => Promise<T>;
    return await call.apply(store, [...args]);
  } catch (error) {
    console.error(`[desktopDataClient] ${operation} error:`, error);
    return fallback();
  }
}

const emptyList = <T>(): T[] => [];
const nothing = (): void => undefined;
const none = (): null => null;

export const desktopDataClient = {
  async getTable(table: string): Promise<Row[]> {
    const rows = await callStore<unknown>('getTable', emptyList, [table], true);
    return Array.isArray(rows) ? (rows as Row[]) : [];
  },
  replaceTable(table: string, records: Row[]): Promise<unknown> {
    return callStore<unknown>('replaceTable', emptyList, [table, records], true);
  },
  upsertRecords(table: string, records: Row[], keyColumn = 'id'): Promise<unknown> {
    return callStore<unknown>('upsertRecords', emptyList, [table, records, keyColumn], true);
  },
  getItem(key: string): Promise<unknown> {
    return callStore<unknown>('getItem', none, [key], true);
  },
  setItem(key: string, value: unknown): Promise<unknown> {
    return callStore<unknown>('setItem', none, [key, value], true);
  },
  async clearTable(table: string): Promise<void> {
    await callStore<unknown>('clearTable', nothing, [table], true);
  },
  enqueueOperation(operation: QueuedOperation): Promise<unknown> {
    return callStore<unknown>('enqueueOperation', none, [operation], true);
  },
  async getPendingOperations(): Promise<PendingOperation[]> {
    const pending = await callStore<unknown>('getPendingOperations', emptyList, [], false);
    return Array.isArray(pending) ? (pending as PendingOperation[]) : [];
  },
  async markOperationProcessed(id: PendingOperation['id']): Promise<void> {
    await callStore<unknown>('markOperationProcessed', nothing, [id], true);
  },
  async clearQueue(): Promise<void> {
    await callStore<unknown>('clearQueue', nothing, [], false);
  },
};

export type DesktopDataClient = typeof desktopDataClient;
