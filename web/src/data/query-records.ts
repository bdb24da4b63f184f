// Plain records shared by the query layer, the local-store facade and the
// synchronisation loop: rows, filters, orderings, queued operations and the
// result record every table call yields.

/** A table row as the backend returns it: snake_case columns, JSON values. */
export type Row = Record<string, unknown>;

export type FilterType = 'eq' | 'in' | 'ilike' | 'gte' | 'lte';

/** One recorded filter call, kept in call order. */
export interface FilterRecord {
  type: FilterType;
  column: string;
  value: unknown;
}

/** One recorded order call, kept in call order. */
export interface OrderingRecord {
  column: string;
  ascending: boolean;
}

/** Mutation kinds the layer evaluates offline and the sync loop replays. */
export type MutationType = 'insert' | 'update' | 'delete' | 'upsert';

/** A change made offline, waiting in the local store's queue for replay. */
export interface QueuedOperation {
  tableName: string;
  operation: MutationType;
  payload: {
    records?: Row[];
    changes?: Row;
    onConflict?: string;
    ignoreDuplicates?: boolean;
  };
  filters: FilterRecord[];
  keyColumn: string;
}

/** A queued operation as the store hands it back, with the id it gave it. */
export interface PendingOperation extends Omit<QueuedOperation, 'operation'> {
  id: string | number;
  /** Kept as plain text: the store may hold kinds this build does not know. */
  operation: string;
}

/** What a failed call reports; `message` is what the screens show. */
export interface ResultError {
  message: string;
  details?: string;
  hint?: string;
  code?: string;
}

/** What every table call yields; calls do not throw. */
export interface ResultRecord<T = unknown> {
  data: T | null;
  error: ResultError | null;
  count: number | null;
  status: number;
  statusText: string;
}
