// The query a screen builds with `from(table)` when a desktop host offers a
// local store. It records each call, passes it on to the backend's own query,
// and when run either goes to the backend and mirrors the rows into the local
// copy (online) or answers from that copy and queues the change (offline).

import { desktopDataClient } from './desktop-data-client';
import { hasLocalStore, isOnline } from './local-store';
import {
  applyFilters,
  applyOrderings,
  detectKeyColumn,
  isUniqueKeyColumn,
  keyColumnFromFilters,
} from './offline-evaluation';
import type {
  FilterRecord,
  MutationType,
  OrderingRecord,
  QueuedOperation,
  ResultError,
  ResultRecord,
  Row,
} from './query-records';
import {
  cloneRecord,
  currentTimestamp,
  generateOfflineId,
  hasOwnField,
  isAbsent,
  isRecord,
} from './row-values';

/** The backend's query at whatever stage the caller's chain has reached. */
type BackendQuery = object;

interface SelectOptions {
  count?: 'exact' | 'planned' | 'estimated';
  head?: boolean;
}

interface OrderOptions {
  ascending?: boolean;
  [option: string]: unknown;
}

interface RangeOptions {
  referencedTable?: string;
  foreignTable?: string;
}

interface UpsertOptions {
  onConflict?: string;
  ignoreDuplicates?: boolean;
  [option: string]: unknown;
}

/** Backend query calls that change neither which rows come back nor how. */
const callsNeutralOffline = new Set(['returns', 'overrideTypes', 'abortSignal', 'setHeader', 'throwOnError', 'retry']);

/** A result record of the offline paths: status 200 without error, else 400. */
export function makeResult<T>(data: T | null, error: unknown, count: number | null = null): ResultRecord<T> {
  const failed = error !== null && error !== undefined;
  return {
    data,
    error: failed ? (error as ResultError) : null,
    count,
    status: failed ? 400 : 200,
    statusText: failed ? 'Bad Request' : 'OK',
  };
}

export class OfflineQueryBuilder implements PromiseLike<ResultRecord> {
  tableName: string;
  builder: BackendQuery | null;
  keyColumn = 'id';
  filters: FilterRecord[] = [];
  orderings: OrderingRecord[] = [];
  limitValue: number | undefined = undefined;
  expectSingle = false;
  expectMaybeSingle = false;
  returning = false;
  returningColumns = '*';
  mutationType: MutationType | null = null;
  mutationPayload: Row[] | Row | null = null;
  mutationOptions: Record<string, unknown> | null = null;

  /** Zero-based inclusive row range asked with `range`. */
  rangeFrom: number | undefined = undefined;
  rangeTo: number | undefined = undefined;
  /** Caller asked for the row count (select with a count option). */
  countRequested = false;
  /** Caller asked for the count only (select with `head`). */
  headOnly = false;
  /** Backend calls passed on that the offline evaluation cannot honour. */
  unsupportedOffline: string[] = [];

  constructor(tableName: string, builder: BackendQuery | null) {
    this.tableName = tableName;
    this.builder = builder;
    // Calls the layer does not know still reach the backend query; offline,
    // the query then reports that it cannot be answered instead of ignoring them.
    return new Proxy(this, {
      get(target, property, receiver) {
        if (typeof property !== 'string' || property in target) {
          return Reflect.get(target, property, receiver);
        }
        const backendMethod = target.builder ? Reflect.get(target.builder, property) : undefined;
        if (typeof backendMethod !== 'function') return undefined;
        return (...args: unknown[]) => {
          target.passOn(property, args);
          if (!callsNeutralOffline.has(property)) target.unsupportedOffline.push(property);
          return receiver;
        };
      },
    });
  }

  /** Hands a call to the held backend query when it offers it at this point. */
  private passOn(operation: string, args: readonly unknown[]): void {
    if (!this.builder) return;
    const method = Reflect.get(this.builder, operation);
    if (typeof method !== 'function') return;
    this.builder = (method as (...callArgs: unknown[]) => BackendQuery).apply(this.builder, [...args]);
  }

  private addFilter(type: FilterRecord['type'], column: string, value: unknown, args: unknown[]): this {
    this.filters.push({ type, column, value });
    this.passOn(type, args);
    return this;
  }

  eq(...args: [column: string, value: unknown]): this {
    return this.addFilter('eq', args[0], args[1], args);
  }

  in(...args: [column: string, values: readonly unknown[]]): this {
    const values = Array.isArray(args[1]) ? args[1] : [];
    return this.addFilter('in', args[0], values, args);
  }

  ilike(...args: [column: string, pattern: string]): this {
    return this.addFilter('ilike', args[0], args[1], args);
  }

  gte(...args: [column: string, value: unknown]): this {
    return this.addFilter('gte', args[0], args[1], args);
  }

  lte(...args: [column: string, value: unknown]): this {
    return this.addFilter('lte', args[0], args[1], args);
  }

  order(...args: [column: string, options?: OrderOptions]): this {
    this.orderings.push({ column: args[0], ascending: args[1]?.ascending !== false });
    this.passOn('order', args);
    return this;
  }

  limit(...args: [count: number, options?: RangeOptions]): this {
    this.limitValue = args[0];
    this.passOn('limit', args);
    return this;
  }

  range(...args: [from: number, to: number, options?: RangeOptions]): this {
    const [from, to, options] = args;
    // A range on an embedded relation pages that relation, not the rows.
    if (!options?.referencedTable && !options?.foreignTable) {
      this.rangeFrom = from;
      this.rangeTo = to;
    } else {
      this.unsupportedOffline.push('range');
    }
    this.passOn('range', args);
    return this;
  }

  single(): this {
    this.expectSingle = true;
    this.passOn('single', []);
    return this;
  }

  maybeSingle(): this {
    this.expectMaybeSingle = true;
    this.passOn('maybeSingle', []);
    return this;
  }

  select(...args: [columns?: string, options?: SelectOptions]): this {
    const [columns = '*', options] = args;
    this.returningColumns = columns;
    if (this.mutationType) this.returning = true;
    if (options?.count) this.countRequested = true;
    if (options?.head) this.headOnly = true;
    this.passOn('select', args);
    return this;
  }

  insert(...args: [rows: Row | Row[], options?: Record<string, unknown>]): this {
    const [rows, options] = args;
    this.mutationType = 'insert';
    this.mutationPayload = Array.isArray(rows) ? rows : [rows];
    this.mutationOptions = options ?? null;
    this.passOn('insert', args);
    return this;
  }

  upsert(...args: [rows: Row | Row[], options?: UpsertOptions]): this {
    const [rows, options] = args;
    this.mutationType = 'upsert';
    this.mutationPayload = Array.isArray(rows) ? rows : [rows];
    this.mutationOptions = options ?? null;
    this.passOn('upsert', args);
    return this;
  }

  update(...args: [changes: Row, options?: Record<string, unknown>]): this {
    const [changes, options] = args;
    this.mutationType = 'update';
    this.mutationPayload = cloneRecord(changes);
    this.mutationOptions = options ?? null;
    this.passOn('update', args);
    return this;
  }

  delete(...args: [options?: Record<string, unknown>]): this {
    this.mutationType = 'delete';
    this.mutationOptions = args[0] ?? null;
    this.passOn('delete', args);
    return this;
  }

  /** Runs the query; the mode is chosen anew at every run. */
  async execute(): Promise<ResultRecord> {
    if (!hasLocalStore()) return this.executeDirect();
    if (isOnline()) return this.executeOnline();
    return this.executeOffline();
  }

  then<TResult1 = ResultRecord, TResult2 = never>(
    onfulfilled?: ((value: ResultRecord) => TResult1 | PromiseLike<TResult1>) | null,
    onrejected?: ((reason: unknown) => TResult2 | PromiseLike<TResult2>) | null,
  ): Promise<TResult1 | TResult2> {
    return this.execute().then(onfulfilled, onrejected);
  }

  catch<TResult = never>(
    onrejected?: ((reason: unknown) => TResult | PromiseLike<TResult>) | null,
  ): Promise<ResultRecord | TResult> {
    return this.execute().catch(onrejected);
  }

  finally(onfinally?: (() => void) | null): Promise<ResultRecord> {
    return this.execute().finally(onfinally);
  }

  private async executeDirect(): Promise<ResultRecord> {
    if (!this.builder) return makeResult(null, { message: 'Invalid query builder' });
    return (await (this.builder as PromiseLike<ResultRecord>)) as ResultRecord;
  }

  private async executeOnline(): Promise<ResultRecord> {
    if (!this.builder) return makeResult(null, { message: 'Invalid query builder' });
    try {
      const result = await (this.builder as PromiseLike<ResultRecord>);
      // A backend failure is never answered from the local copy.
      if (result.error) return result;
      await this.syncLocalAfterOnline(result);
      return result;
    } catch (error) {
      return makeResult(null, error);
    }
  }

  private async executeOffline(): Promise<ResultRecord> {
    if (this.unsupportedOffline.length > 0) {
      return makeResult(null, { message: `Not available offline: ${this.unsupportedOffline.join(', ')}` });
    }
    try {
      switch (this.mutationType) {
        case 'insert':
          return await this.performOfflineInsert();
        case 'update':
          return await this.performOfflineUpdate();
        case 'delete':
          return await this.performOfflineDelete();
        case 'upsert':
          return await this.performOfflineUpsert();
        default:
          return await this.performOfflineSelect();
      }
    } catch (error) {
      return makeResult(null, error);
    }
  }

  // ---- offline paths -------------------------------------------------------

  private async performOfflineSelect(): Promise<ResultRecord> {
    const stored = await desktopDataClient.getTable(this.tableName);
    let rows = applyOrderings(applyFilters(stored, this.filters), this.orderings);
    const count = this.countRequested ? rows.length : null;
    if (this.rangeFrom !== undefined && this.rangeTo !== undefined) {
      rows = rows.slice(Math.max(0, this.rangeFrom), Math.max(0, this.rangeTo + 1));
    }
    if (this.limitValue !== undefined) rows = rows.slice(0, Math.max(0, this.limitValue));
    if (this.headOnly) return makeResult(null, null, count);

    if (this.expectSingle) {
      if (rows.length === 0) return makeResult(null, { message: 'No rows found for single()' }, count);
      if (rows.length > 1) return makeResult(rows[0], { message: 'Multiple rows found for single()' }, count);
      return makeResult(rows[0], null, count);
    }
    if (this.expectMaybeSingle) return makeResult(rows[0] ?? null, null, count);
    return makeResult(rows, null, count);
  }

  private async performOfflineInsert(): Promise<ResultRecord> {
    const rows = this.payloadRows().map((row) => cloneRecord(row));
    this.keyColumn = detectKeyColumn(rows, this.keyColumn);
    for (const row of rows) {
      // Only an identifying column gets a made-up value: a missing reference
      // (a line's `sale_id`) must not point at a sale that does not exist.
      if (isAbsent(row[this.keyColumn]) && isUniqueKeyColumn(this.keyColumn)) {
        row[this.keyColumn] = generateOfflineId();
      }
      stampNewRow(row, currentTimestamp());
    }
    await this.storeNewRows(rows);
    await this.enqueue({
      tableName: this.tableName,
      operation: 'insert',
      payload: { records: rows },
      filters: [],
      keyColumn: this.keyColumn,
    });
    return makeResult(this.formatMutationResponse(rows), null);
  }

  private async performOfflineUpdate(): Promise<ResultRecord> {
    const stored = await desktopDataClient.getTable(this.tableName);
    const matched = applyFilters(stored, this.filters);
    if (matched.length === 0) return makeResult([], null);

    this.chooseKeyColumnFromMatches(matched);
    const updatedRows = this.overlayChanges(matched, currentTimestamp());
    await this.writeChangedRows(stored, matched, updatedRows, this.keyColumn);
    await this.enqueue({
      tableName: this.tableName,
      operation: 'update',
      payload: { changes: cloneRecord(this.mutationPayload as Row) },
      filters: cloneRecord(this.filters),
      keyColumn: this.keyColumn,
    });
    return makeResult(this.formatMutationResponse(updatedRows), null);
  }

  private async performOfflineDelete(): Promise<ResultRecord> {
    const stored = await desktopDataClient.getTable(this.tableName);
    const matched = applyFilters(stored, this.filters);
    if (matched.length === 0) return makeResult([], null);

    this.chooseKeyColumnFromMatches(matched);
    // Remove exactly the matched rows: other rows may share a reference key.
    const removed = new Set(matched);
    await desktopDataClient.replaceTable(
      this.tableName,
      stored.filter((row) => !removed.has(row)),
    );
    await this.enqueue({
      tableName: this.tableName,
      operation: 'delete',
      payload: {},
      filters: cloneRecord(this.filters),
      keyColumn: this.keyColumn,
    });
    return makeResult(matched, null);
  }

  /**
   * Inserts each row, or merges it into the stored row with the same value in
   * the on-conflict column. The queued rows carry the `id` of the local row so
   * that the backend and the local copy keep agreeing on it.
   */
  private async performOfflineUpsert(): Promise<ResultRecord> {
    const rows = this.payloadRows().map((row) => cloneRecord(row));
    const options = (this.mutationOptions ?? {}) as UpsertOptions;
    this.keyColumn = this.conflictColumn() ?? detectKeyColumn(rows, this.keyColumn);

    const table = [...(await desktopDataClient.getTable(this.tableName))];
    const written: Row[] = [];
    for (const row of rows) {
      const now = currentTimestamp();
      const keyValue = row[this.keyColumn];
      const index = isAbsent(keyValue) ? -1 : table.findIndex((stored) => stored[this.keyColumn] === keyValue);
      if (index >= 0) {
        if (options.ignoreDuplicates) continue;
        if (isAbsent(row.id) && !isAbsent(table[index].id)) row.id = table[index].id;
        const merged: Row = { ...table[index], ...row };
        if (hasOwnField(merged, 'updated_at') && !hasOwnField(row, 'updated_at')) merged.updated_at = now;
        table[index] = merged;
        written.push(merged);
      } else {
        if (isAbsent(row.id)) row.id = generateOfflineId();
        if (isAbsent(row[this.keyColumn]) && isUniqueKeyColumn(this.keyColumn)) {
          row[this.keyColumn] = generateOfflineId();
        }
        const created: Row = { ...row };
        stampNewRow(created, now);
        table.push(created);
        written.push(created);
      }
    }
    await desktopDataClient.replaceTable(this.tableName, table);
    await this.enqueue({
      tableName: this.tableName,
      operation: 'upsert',
      payload: { records: rows, onConflict: options.onConflict, ignoreDuplicates: options.ignoreDuplicates },
      filters: [],
      keyColumn: this.keyColumn,
    });
    return makeResult(this.formatMutationResponse(written), null);
  }

  // ---- mirroring after a successful backend call ---------------------------

  private async syncLocalAfterOnline(result: ResultRecord): Promise<void> {
    if (this.mutationType === 'delete') {
      await this.applyOfflineDelete();
      return;
    }
    const { data } = result;
    if (Array.isArray(data)) {
      await this.mirrorRows(data.filter(isRecord), this.keyColumn);
      return;
    }
    if (isRecord(data)) {
      await this.mirrorRows([data], this.keyColumn);
      return;
    }
    // No rows came back: mirror what was sent.
    if (this.mutationType === 'insert') {
      await this.mirrorRows(this.payloadRows(), this.keyColumn);
    } else if (this.mutationType === 'upsert') {
      await this.mirrorRows(this.payloadRows(), this.conflictColumn() ?? this.keyColumn);
    } else if (this.mutationType === 'update') {
      const stored = await desktopDataClient.getTable(this.tableName);
      const matched = applyFilters(stored, this.filters);
      if (matched.length === 0) return;
      const updatedRows = matched.map((row) => ({ ...row, ...cloneRecord(this.mutationPayload as Row) }));
      await this.writeChangedRows(stored, matched, updatedRows, this.keyColumn);
    }
  }

  /** Removes the local rows that match the recorded filters. */
  private async applyOfflineDelete(): Promise<void> {
    const stored = await desktopDataClient.getTable(this.tableName);
    const removed = new Set(applyFilters(stored, this.filters));
    if (removed.size === 0) return;
    await desktopDataClient.replaceTable(
      this.tableName,
      stored.filter((row) => !removed.has(row)),
    );
  }

  /**
   * Upserts copies of the rows under the key column. A row without a key
   * value could never be matched again, so it would pile up at every read:
   * such rows are left for a later read that carries the key.
   */
  private async mirrorRows(rows: readonly unknown[], keyColumn: string): Promise<void> {
    const keyed = rows.filter((row): row is Row => isRecord(row) && !isAbsent(row[keyColumn]));
    if (keyed.length === 0) return;
    await desktopDataClient.upsertRecords(
      this.tableName,
      keyed.map((row) => cloneRecord(row)),
      keyColumn,
    );
  }

  // ---- helpers -------------------------------------------------------------

  private payloadRows(): Row[] {
    return Array.isArray(this.mutationPayload) ? this.mutationPayload : [];
  }

  private conflictColumn(): string | undefined {
    const onConflict = (this.mutationOptions as UpsertOptions | null)?.onConflict;
    const first = typeof onConflict === 'string' ? onConflict.split(',')[0].trim() : '';
    return first || undefined;
  }

  /** Key column of an update or delete: an "eq" filter's, else the rows'. */
  private chooseKeyColumnFromMatches(matched: readonly Row[]): void {
    this.keyColumn = keyColumnFromFilters(this.filters, this.keyColumn);
    if (!matched[0][this.keyColumn]) this.keyColumn = detectKeyColumn(matched, this.keyColumn);
  }

  private overlayChanges(rows: readonly Row[], now: string): Row[] {
    return rows.map((row) => {
      const updated: Row = { ...row, ...cloneRecord(this.mutationPayload as Row) };
      if (hasOwnField(updated, 'updated_at')) updated.updated_at = now;
      return updated;
    });
  }

  /** Adds new rows: upserted under an identifying key, else appended. */
  private async storeNewRows(rows: Row[]): Promise<void> {
    if (isUniqueKeyColumn(this.keyColumn)) {
      await desktopDataClient.upsertRecords(this.tableName, rows, this.keyColumn);
      return;
    }
    // Several new rows may share a reference key (the lines of one sale):
    // upserting under it would fold them into one.
    const stored = await desktopDataClient.getTable(this.tableName);
    await desktopDataClient.replaceTable(this.tableName, [...stored, ...rows]);
  }

  /**
   * Writes changed rows back: upserted when each carries an identifying key,
   * else by rewriting the table with each matched row replaced in place.
   */
  private async writeChangedRows(stored: Row[], matched: Row[], updated: Row[], keyColumn: string): Promise<void> {
    if (isUniqueKeyColumn(keyColumn) && updated.every((row) => !isAbsent(row[keyColumn]))) {
      await desktopDataClient.upsertRecords(this.tableName, updated, keyColumn);
      return;
    }
    const replacements = new Map(matched.map((row, index) => [row, updated[index]]));
    await desktopDataClient.replaceTable(
      this.tableName,
      stored.map((row) => replacements.get(row) ?? row),
    );
  }

  private formatMutationResponse(rows: Row[]): Row | Row[] | null {
    if (this.expectSingle || this.expectMaybeSingle) return rows[0] ?? null;
    if (this.returning) return rows;
    return [];
  }

  private async enqueue(operation: QueuedOperation): Promise<void> {
    try {
      await desktopDataClient.enqueueOperation(operation);
    } catch (error) {
      console.error('[offline] Failed to enqueue operation', error);
    }
  }
}

function stampNewRow(row: Row, now: string): void {
  if (isAbsent(row.created_at)) row.created_at = now;
  if (isAbsent(row.updated_at)) row.updated_at = now;
}
