// Lays the offline-capable query layer over the backend client's table entry
// point. Without a local store `from` keeps answering the backend's own query,
// so the client behaves exactly as supabase-js does.

import type { SupabaseClient } from '@supabase/supabase-js';
import { hasLocalStore } from './local-store';
import { OfflineQueryBuilder } from './offline-query-builder';

type TableEntryPoint = (table: string) => object;

export function installOfflineQueryLayer(client: SupabaseClient): void {
  if (typeof window === 'undefined') return;
  const backendFrom = client.from.bind(client) as TableEntryPoint;
  const from: TableEntryPoint = (table) => {
    const backendQuery = backendFrom(table);
    return hasLocalStore() ? new OfflineQueryBuilder(table, backendQuery) : backendQuery;
  };
  // The builder answers every call the screens chain, in the backend query's shape.
  client.from = from as SupabaseClient['from'];
}
