// @vitest-environment jsdom
// The query layer with a local store: offline reads and writes against the
// store, the queue they feed, and the mirroring of successful online calls.
// A real supabase-js client talks to an in-process fake backend.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { createBackendClient } from './backend-client';
import { desktopDataClient } from './desktop-data-client';
import { OfflineQueryBuilder } from './offline-query-builder';
import type { Row } from './query-records';
import { createFakeBackend, testClientOptions, testSettings, type Handler } from './testing/fake-backend';
import { MemoryStore, offerLocalStore, setOnline, withdrawLocalStore } from './testing/memory-store';

const uuidForm = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let store: MemoryStore;
let backend: ReturnType<typeof createFakeBackend>;
let client: SupabaseClient;

function useBackend(handler: Handler): void {
  backend = createFakeBackend(handler);
  client = createBackendClient(testSettings, testClientOptions(backend.fetch));
}

beforeEach(() => {
  store = new MemoryStore();
  offerLocalStore(store);
  useBackend(() => ({ status: 500, body: { message: 'backend must not be called' } }));
});

afterEach(() => {
  withdrawLocalStore();
  setOnline(true);
});

const sales: Row[] = [
  { id: 's1', client_name: 'Awa', total: 5000, due_date: '2024-05-01', status: 'Payée', updated_at: 't0' },
  { id: 's2', client_name: 'Moussa', total: 12000, due_date: null, status: 'En attente' },
  { id: 's3', client_name: 'awa diop', total: 800, due_date: '2024-02-10', status: 'En attente', updated_at: 't0' },
];

describe('offline reads', () => {
  beforeEach(() => {
    setOnline(false);
    store.seed('sales', sales);
  });

  it('filters, orders and limits the local copy without calling the backend', async () => {
    const { data, error, status } = await client
      .from('sales')
      .select('*, clients(name)')
      .ilike('client_name', '%awa%')
      .order('total', { ascending: true })
      .limit(5);
    expect(error).toBeNull();
    expect(status).toBe(200);
    expect((data as Row[]).map((row) => row.id)).toEqual(['s3', 's1']);
    expect(backend.requests).toHaveLength(0);
  });

  it.each([
    ['single over two rows', (q: OfflineQueryBuilder) => q.single(), 's2', 'Multiple rows found for single()'],
    ['single over none', (q: OfflineQueryBuilder) => q.eq('id', 'zz').single(), null, 'No rows found for single()'],
    ['single over one', (q: OfflineQueryBuilder) => q.eq('id', 's3').single(), 's3', null],
    ['maybeSingle over two rows', (q: OfflineQueryBuilder) => q.maybeSingle(), 's2', null],
    ['maybeSingle over none', (q: OfflineQueryBuilder) => q.eq('id', 'zz').maybeSingle(), null, null],
    ['limit 1 then single', (q: OfflineQueryBuilder) => q.limit(1).single(), 's2', null],
  ])('%s', async (_name, chain, expectedId, expectedMessage) => {
    // s2 then s3 are "En attente", in that order.
    const query = client.from('sales').select('*').eq('status', 'En attente').order('total', { ascending: false });
    const result = await chain(query as unknown as OfflineQueryBuilder);
    expect((result.data as Row | null)?.id ?? null).toBe(expectedId);
    expect(result.error?.message ?? null).toBe(expectedMessage);
    expect(result.status).toBe(expectedMessage ? 400 : 200);
  });

  it('pages with range and counts every matching row', async () => {
    const page = await client
      .from('sales')
      .select('*', { count: 'exact' })
      .order('total', { ascending: false })
      .range(1, 2);
    expect(page.count).toBe(3);
    expect((page.data as Row[]).map((row) => row.id)).toEqual(['s1', 's3']);

    const head = await client.from('sales').select('*', { count: 'exact', head: true }).eq('status', 'En attente');
    expect(head).toMatchObject({ data: null, count: 2, error: null });
  });

  it('refuses a filter it cannot evaluate instead of ignoring it', async () => {
    const result = await client.from('sales').select('*').neq('status', 'Payée');
    expect(result.data).toBeNull();
    expect(result.error?.message).toBe('Not available offline: neq');
  });

  it('runs the query anew each time it is awaited', async () => {
    const query = client.from('sales').select('*').eq('id', 's1');
    expect((await query).data).toHaveLength(1);
    store.seed('sales', []);
    expect((await query).data).toEqual([]);
  });
});

describe('offline insert', () => {
  beforeEach(() => setOnline(false));

  it('generates an id and equal time stamps, stores and queues the same rows', async () => {
    const result = await client.from('clients').insert({ name: 'Awa' }).select().single();
    const row = result.data as Row;
    expect(result.error).toBeNull();
    expect(row.id).toMatch(uuidForm);
    expect(row.created_at).toBe(row.updated_at);
    expect(row.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(store.rows('clients')).toEqual([row]);
    expect(store.queue).toEqual([
      { id: '1', tableName: 'clients', operation: 'insert', payload: { records: [row] }, filters: [], keyColumn: 'id' },
    ]);
  });

  it('answers an empty list without select, and keeps existing time stamps', async () => {
    const result = await client.from('clients').insert([{ name: 'A', created_at: '2020-01-01T00:00:00.000Z' }]);
    expect(result.data).toEqual([]);
    expect(store.rows('clients')[0].created_at).toBe('2020-01-01T00:00:00.000Z');
  });

  it('keys rows by sale_id when they have no id, keeping every line of the sale', async () => {
    store.seed('sale_items', [{ sale_id: 'old', product_id: 'p0', quantity: 1 }]);
    const lines = [
      { sale_id: 'S', product_id: 'p1', quantity: 2 },
      { sale_id: 'S', product_id: 'p2', quantity: 1 },
    ];
    const result = await client.from('sale_items').insert(lines).select();
    expect(result.data).toHaveLength(2);
    expect((result.data as Row[]).every((row) => row.id === undefined)).toBe(true);
    expect(store.rows('sale_items').map((row) => row.product_id)).toEqual(['p0', 'p1', 'p2']);
    expect(store.queue[0].keyColumn).toBe('sale_id');
  });

  it('copies the caller’s rows, so later changes to them never reach the store', async () => {
    const row: Row = { name: 'Awa', when: new Date('2024-01-02T03:04:05Z'), skip: undefined };
    await client.from('clients').insert(row);
    row.name = 'changed';
    expect(store.rows('clients')[0]).toMatchObject({ name: 'Awa', when: '2024-01-02T03:04:05.000Z' });
    expect(store.rows('clients')[0]).not.toHaveProperty('skip');
  });

  it('still reports success when queueing fails past the facade', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(desktopDataClient, 'enqueueOperation').mockRejectedValue(new Error('queue down'));
    const result = await client.from('clients').insert({ name: 'A' });
    expect(result.error).toBeNull();
    expect(store.rows('clients')).toHaveLength(1);
    expect(error).toHaveBeenCalledWith('[offline] Failed to enqueue operation', expect.any(Error));
  });
});

describe('offline update and delete', () => {
  beforeEach(() => {
    setOnline(false);
    store.seed('sales', sales);
  });

  it('changes nothing and queues nothing when no local row matches', async () => {
    const result = await client.from('sales').update({ status: 'Payée' }).eq('id', 'missing').select();
    expect(result).toMatchObject({ data: [], error: null });
    expect(store.queue).toEqual([]);
    expect(store.rows('sales')).toEqual(sales);
  });

  it('stamps updated_at only on rows that have it and queues the bare changes', async () => {
    const result = await client.from('sales').update({ status: 'Payée' }).eq('status', 'En attente').select();
    const rows = result.data as Row[];
    expect(rows.map((row) => row.id)).toEqual(['s2', 's3']);
    expect(rows[0]).not.toHaveProperty('updated_at');
    expect(rows[1].updated_at).not.toBe('t0');
    expect(store.rows('sales').map((row) => row.status)).toEqual(['Payée', 'Payée', 'Payée']);
    expect(store.queue).toEqual([
      {
        id: '1',
        tableName: 'sales',
        operation: 'update',
        payload: { changes: { status: 'Payée' } },
        filters: [{ type: 'eq', column: 'status', value: 'En attente' }],
        keyColumn: 'id',
      },
    ]);
  });

  it('updates lines keyed by a shared sale_id without folding them together', async () => {
    store.seed('sale_items', [
      { sale_id: 'S', product_id: 'p1', quantity: 1 },
      { sale_id: 'S', product_id: 'p2', quantity: 1 },
    ]);
    await client.from('sale_items').update({ quantity: 5 }).eq('sale_id', 'S').eq('product_id', 'p2');
    expect(store.rows('sale_items')).toEqual([
      { sale_id: 'S', product_id: 'p1', quantity: 1 },
      { sale_id: 'S', product_id: 'p2', quantity: 5 },
    ]);
    expect(store.queue[0].keyColumn).toBe('sale_id');
  });

  it('returns the removed rows without select and queues the filters with an empty payload', async () => {
    const result = await client.from('sales').delete().in('id', ['s1', 's3']);
    expect((result.data as unknown as Row[]).map((row) => row.id)).toEqual(['s1', 's3']);
    expect(store.rows('sales').map((row) => row.id)).toEqual(['s2']);
    expect(store.queue[0]).toMatchObject({
      operation: 'delete',
      payload: {},
      filters: [{ type: 'in', column: 'id', value: ['s1', 's3'] }],
    });
  });

  it('removes only the matched lines when others share their sale_id', async () => {
    store.seed('sale_items', [
      { sale_id: 'S', product_id: 'p1' },
      { sale_id: 'S', product_id: 'p2' },
    ]);
    await client.from('sale_items').delete().eq('sale_id', 'S').eq('product_id', 'p1');
    expect(store.rows('sale_items')).toEqual([{ sale_id: 'S', product_id: 'p2' }]);
  });

  it('reads a failing store as an empty table', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    store.failing.add('getTable');
    const result = await client.from('sales').delete().eq('id', 's1');
    expect(result).toMatchObject({ data: [], error: null });
    expect(store.queue).toEqual([]);
    expect(error).toHaveBeenCalledWith('[desktopDataClient] getTable error:', expect.any(Error));
  });
});

describe('offline upsert on a conflict column', () => {
  beforeEach(() => {
    setOnline(false);
    store.seed('company_settings', [{ id: 'c1', user_id: 'u1', company_name: 'Old', address: 'Dakar', updated_at: 't0' }]);
  });

  it('replaces the row with the same value and queues the change with its id', async () => {
    const result = await client
      .from('company_settings')
      .upsert({ user_id: 'u1', company_name: 'New' }, { onConflict: 'user_id' })
      .select()
      .single();
    expect(result.data).toMatchObject({ id: 'c1', company_name: 'New', address: 'Dakar' });
    expect((result.data as Row).updated_at).not.toBe('t0');
    expect(store.rows('company_settings')).toHaveLength(1);
    expect(store.queue[0]).toMatchObject({
      operation: 'upsert',
      payload: { records: [{ id: 'c1', user_id: 'u1', company_name: 'New' }], onConflict: 'user_id' },
      keyColumn: 'user_id',
    });
  });

  it('inserts a row for a new value', async () => {
    await client.from('company_settings').upsert({ user_id: 'u2', company_name: 'B' }, { onConflict: 'user_id' });
    const rows = store.rows('company_settings');
    expect(rows).toHaveLength(2);
    expect(rows[1].id).toMatch(uuidForm);
    expect(rows[1].created_at).toBe(rows[1].updated_at);
  });
});

describe('online with a local store', () => {
  it('mirrors the rows read, partial rows and nested relations included', async () => {
    store.seed('sales', [{ id: 's1', total: 1, note: 'kept' }]);
    useBackend(() => ({ body: [{ id: 's1', total: 5000, clients: { name: 'Awa' } }, { id: 's9', total: 7 }] }));
    const result = await client.from('sales').select('id, total, clients(name)');
    expect(result.data).toHaveLength(2);
    expect(store.rows('sales')).toEqual([
      { id: 's1', total: 5000, note: 'kept', clients: { name: 'Awa' } },
      { id: 's9', total: 7 },
    ]);
  });

  it('leaves the local copy alone on an empty list, a row without key, or an error', async () => {
    store.seed('sales', sales);
    const replies = [{ body: [] }, { body: [{ total: 3 }] }, { status: 400, body: { message: 'refusé', code: 'X' } }];
    useBackend(() => replies.shift()!);
    await client.from('sales').select('*');
    await client.from('sales').select('total');
    const failed = await client.from('sales').select('*');
    expect(failed.error?.message).toBe('refusé');
    expect(failed.data).toBeNull();
    expect(store.rows('sales')).toEqual(sales);
    expect(store.calls).not.toContain('upsertRecords');
  });

  it('mirrors writes that return no rows from what was sent', async () => {
    store.seed('sales', sales);
    useBackend(() => ({ status: 201 }));
    await client.from('sales').insert({ id: 's4', total: 1 });
    await client.from('sales').update({ status: 'Annulée' }).eq('id', 's2');
    await client.from('sales').delete().eq('id', 's1');
    expect(store.rows('sales').map((row) => [row.id, row.status])).toEqual([
      ['s2', 'Annulée'],
      ['s3', 'En attente'],
      ['s4', undefined],
    ]);
    expect(store.queue).toEqual([]);
  });
});
