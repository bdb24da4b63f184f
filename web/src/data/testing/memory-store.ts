// Test fixture: an in-memory local store that keeps the store contract the
// interface relies on (JSON values, stored order, upsert by key column,
// a FIFO queue with store-given ids), plus switches to make it fail.

import type { DesktopApi, LocalStore } from '../local-store';
import type { PendingOperation, QueuedOperation, Row } from '../query-records';

const copy = <T>(value: T): T => (value === undefined ? value : JSON.parse(JSON.stringify(value)));

export class MemoryStore implements LocalStore {
  tables = new Map<string, Row[]>();
  items = new Map<string, unknown>();
  queue: PendingOperation[] = [];
  /** Operations that throw when called, to exercise failure handling. */
  failing = new Set<keyof LocalStore>();
  calls: string[] = [];
  private nextOperationId = 1;

  private enter(operation: keyof LocalStore): void {
    this.calls.push(operation);
    if (this.failing.has(operation)) throw new Error(`store ${operation} failed`);
  }

  /** Test set-up and inspection, outside the contract. */
  seed(table: string, rows: Row[]): void {
    this.tables.set(table, copy(rows));
  }

  rows(table: string): Row[] {
    return copy(this.tables.get(table) ?? []);
  }

  async getTable(table: string): Promise<Row[]> {
    this.enter('getTable');
    return copy(this.tables.get(table) ?? []);
  }

  async replaceTable(table: string, records: Row[]): Promise<unknown> {
    this.enter('replaceTable');
    this.tables.set(table, copy(records));
    return [];
  }

  async upsertRecords(table: string, records: Row[], keyColumn: string): Promise<unknown> {
    this.enter('upsertRecords');
    const rows = this.tables.get(table) ?? [];
    for (const record of copy(records)) {
      const key = record[keyColumn];
      const index = key === undefined || key === null ? -1 : rows.findIndex((row) => row[keyColumn] === key);
      if (index >= 0) rows[index] = { ...rows[index], ...record };
      else rows.push(record);
    }
    this.tables.set(table, rows);
    return [];
  }

  async getItem(key: string): Promise<unknown> {
    this.enter('getItem');
    return this.items.has(key) ? copy(this.items.get(key)) : null;
  }

  async setItem(key: string, value: unknown): Promise<unknown> {
    this.enter('setItem');
    this.items.set(key, copy(value));
    return null;
  }

  async clearTable(table: string): Promise<unknown> {
    this.enter('clearTable');
    this.tables.delete(table);
    return undefined;
  }

  async enqueueOperation(operation: QueuedOperation): Promise<unknown> {
    this.enter('enqueueOperation');
    const queued = { ...copy(operation), id: String(this.nextOperationId++) };
    this.queue.push(queued);
    return queued;
  }

  async getPendingOperations(): Promise<PendingOperation[]> {
    this.enter('getPendingOperations');
    return copy(this.queue);
  }

  async markOperationProcessed(id: PendingOperation['id']): Promise<unknown> {
    this.enter('markOperationProcessed');
    this.queue = this.queue.filter((operation) => operation.id !== id);
    return undefined;
  }

  async clearQueue(): Promise<unknown> {
    this.enter('clearQueue');
    this.queue = [];
    return undefined;
  }
}

/** Offers the store to the interface the way a desktop host would. */
export function offerLocalStore(store: LocalStore): void {
  window.desktopAPI = { database: store } as DesktopApi;
}

export function withdrawLocalStore(): void {
  delete window.desktopAPI;
}

let online = true;
Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => online });

/** Sets the web view's connectivity report; going online fires the "online" event. */
export function setOnline(value: boolean): void {
  const changed = value !== online;
  online = value;
  if (changed) window.dispatchEvent(new Event(value ? 'online' : 'offline'));
}
