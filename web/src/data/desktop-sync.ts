// Replays the changes queued while offline against the backend once the
// connection is back: a pass at start, every 5 seconds and at each "online"
// event, never two passes at once. Only runs when a local store is offered.

import type { SupabaseClient } from '@supabase/supabase-js';
import { desktopDataClient } from './desktop-data-client';
import { hasLocalStore, isOnline } from './local-store';
import type { FilterRecord, PendingOperation, ResultRecord } from './query-records';

export const syncIntervalMs = 5000;

/** The table entry point the screens use; replays go through the same layer. */
export type TableClient = Pick<SupabaseClient, 'from'>;

/** The filter calls of a backend query, as far as the replay uses them. */
interface FilterableQuery extends PromiseLike<ResultRecord> {
  eq(column: string, value: unknown): FilterableQuery;
  in(column: string, values: readonly unknown[]): FilterableQuery;
  gte(column: string, value: unknown): FilterableQuery;
  lte(column: string, value: unknown): FilterableQuery;
  ilike(column: string, pattern: string): FilterableQuery;
}

export interface DesktopSyncLoop {
  /** One pass over the pending queue; does nothing while another runs. */
  syncPendingOperations(): Promise<void>;
  stop(): void;
}

/** Applies recorded filters, in order, as the same calls on a backend query. */
export function reapplyFilters(query: FilterableQuery, filters: readonly FilterRecord[] | undefined): FilterableQuery {
  let filtered = query;
  for (const filter of filters ?? []) {
    switch (filter.type) {
      case 'eq':
        filtered = filtered.eq(filter.column, filter.value);
        break;
      case 'in':
        filtered = filtered.in(filter.column, Array.isArray(filter.value) ? filter.value : []);
        break;
      case 'gte':
        filtered = filtered.gte(filter.column, filter.value);
        break;
      case 'lte':
        filtered = filtered.lte(filter.column, filter.value);
        break;
      case 'ilike':
        filtered = filtered.ilike(filter.column, filter.value as string);
        break;
      default:
        break;
    }
  }
  return filtered;
}

function buildReplayQuery(client: TableClient, operation: PendingOperation): FilterableQuery | null {
  const table = client.from(operation.tableName) as unknown as {
    insert(rows: unknown): FilterableQuery;
    upsert(rows: unknown, options: object): FilterableQuery;
    update(changes: unknown): FilterableQuery;
    delete(): FilterableQuery;
  };
  const payload = operation.payload ?? {};
  switch (operation.operation) {
    case 'insert':
      return table.insert(payload.records ?? []);
    case 'upsert':
      return table.upsert(payload.records ?? [], {
        ...(payload.onConflict ? { onConflict: payload.onConflict } : {}),
        ...(payload.ignoreDuplicates ? { ignoreDuplicates: true } : {}),
      });
    case 'update':
      return reapplyFilters(table.update(payload.changes ?? {}), operation.filters);
    case 'delete':
      return reapplyFilters(table.delete(), operation.filters);
    default:
      return null;
  }
}

/**
 * Sends one queued change to the backend and drops it from the queue once
 * the backend accepted it. A refused change stays queued for the next pass.
 */
export async function replayOperation(client: TableClient, operation: PendingOperation | null | undefined): Promise<void> {
  if (!operation) return;
  try {
    const query = buildReplayQuery(client, operation);
    if (!query) {
      console.warn('[desktop-sync] skipping unknown operation type', operation);
      await desktopDataClient.markOperationProcessed(operation.id);
      return;
    }
    const result = await query;
    if (result.error) throw result.error;
    await desktopDataClient.markOperationProcessed(operation.id);
  } catch (error) {
    console.error('[desktop-sync] failed to process operation', operation, error);
  }
}

/** Starts the loop when a local store is offered; otherwise nothing ever runs. */
export function startDesktopSync(client: TableClient, intervalMs = syncIntervalMs): DesktopSyncLoop {
  if (!hasLocalStore()) {
    return { syncPendingOperations: async () => undefined, stop: () => undefined };
  }

  let active = true;
  let running = false;

  const syncPendingOperations = async (): Promise<void> => {
    if (!active || running || !isOnline()) return;
    running = true;
    try {
      const pending = await desktopDataClient.getPendingOperations();
      for (const operation of pending) {
        // A dropped connection would replay into the offline path and queue
        // the change anew: leave the rest for the next pass instead.
        if (!active || !isOnline()) break;
        await replayOperation(client, operation);
      }
    } catch (error) {
      console.error('[desktop-sync] sync loop failed', error);
    } finally {
      running = false;
    }
  };

  const onOnline = (): void => {
    void syncPendingOperations();
  };
  const timer = setInterval(onOnline, intervalMs);
  window.addEventListener('online', onOnline);
  void syncPendingOperations();

  return {
    syncPendingOperations,
    stop() {
      active = false;
      clearInterval(timer);
      window.removeEventListener('online', onOnline);
    },
  };
}
