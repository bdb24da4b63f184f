// @vitest-environment jsdom
// The synchronisation loop: when passes run, that they never overlap, and
// how queued changes are replayed to a backend that accepts or refuses them.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { createBackendClient } from './backend-client';
import { startDesktopSync, type DesktopSyncLoop } from './desktop-sync';
import type { QueuedOperation } from './query-records';
import { createFakeBackend, testClientOptions, testSettings, type Handler } from './testing/fake-backend';
import { MemoryStore, offerLocalStore, setOnline, withdrawLocalStore } from './testing/memory-store';

let store: MemoryStore;
let backend: ReturnType<typeof createFakeBackend>;
let client: SupabaseClient;
let loop: DesktopSyncLoop | null;

function useBackend(handler: Handler): void {
  backend = createFakeBackend(handler);
  client = createBackendClient(testSettings, testClientOptions(backend.fetch));
}

function queue(operation: Partial<QueuedOperation> & Pick<QueuedOperation, 'operation'>): void {
  void store.enqueueOperation({ tableName: 'sales', payload: {}, filters: [], keyColumn: 'id', ...operation });
}

/** Lets the pending promise chains of a pass settle. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  store = new MemoryStore();
  loop = null;
  useBackend(() => ({ status: 201 }));
});

afterEach(() => {
  loop?.stop();
  vi.useRealTimers();
  withdrawLocalStore();
  setOnline(true);
});

describe('when passes run', () => {
  it('never runs without a store at start, even if one appears later', async () => {
    loop = startDesktopSync(client);
    offerLocalStore(store);
    queue({ operation: 'insert', payload: { records: [{ id: 'a' }] } });
    await vi.advanceTimersByTimeAsync(20_000);
    window.dispatchEvent(new Event('online'));
    await settle();
    expect(store.calls).not.toContain('getPendingOperations');
    expect(backend.requests).toHaveLength(0);
  });

  it('does nothing on ticks while offline and runs at once on the "online" event', async () => {
    offerLocalStore(store);
    setOnline(false);
    loop = startDesktopSync(client);
    queue({ operation: 'insert', payload: { records: [{ id: 'a' }] } });
    await vi.advanceTimersByTimeAsync(15_000);
    expect(backend.requests).toHaveLength(0);

    setOnline(true);
    await settle();
    expect(backend.requests).toHaveLength(1);
    expect(store.queue).toEqual([]);
  });

  it('ignores ticks while a pass is still running', async () => {
    offerLocalStore(store);
    let release: () => void = () => undefined;
    useBackend(() => new Promise((resolve) => (release = () => resolve({ status: 201 }))));
    queue({ operation: 'insert', payload: { records: [{ id: 'a' }] } });
    loop = startDesktopSync(client);
    await settle();
    await vi.advanceTimersByTimeAsync(12_000);
    expect(backend.requests).toHaveLength(1);
    release();
    await settle();
    expect(store.queue).toEqual([]);
  });

  it('stops between operations once stopped', async () => {
    offerLocalStore(store);
    let release: () => void = () => undefined;
    useBackend(() => new Promise((resolve) => (release = () => resolve({ status: 201 }))));
    queue({ operation: 'insert', payload: { records: [{ id: 'a' }] } });
    queue({ operation: 'insert', payload: { records: [{ id: 'b' }] } });
    loop = startDesktopSync(client);
    await settle();
    loop.stop();
    release();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(backend.requests).toHaveLength(1);
    expect(store.queue.map((operation) => operation.payload.records?.[0].id)).toEqual(['b']);
  });
});

describe('replaying operations', () => {
  beforeEach(() => offerLocalStore(store));

  it('replays insert, update and delete with their recorded filters, in queue order', async () => {
    queue({ operation: 'insert', payload: { records: [{ id: 'a', total: 1 }] } });
    queue({
      operation: 'update',
      payload: { changes: { status: 'Payée' } },
      filters: [
        { type: 'ilike', column: 'client_name', value: '%riz%' },
        { type: 'in', column: 'id', value: ['a', 'b'] },
        { type: 'gte', column: 'total', value: 10 },
      ],
    });
    queue({ operation: 'delete', filters: [{ type: 'eq', column: 'id', value: 'c' }, { type: 'lte', column: 'total', value: 5 }] });
    loop = startDesktopSync(client);
    await settle();

    expect(backend.requests.map((request) => [request.method, request.path, request.search.toString(), request.body])).toEqual([
      ['POST', '/rest/v1/sales', 'columns=%22id%22%2C%22total%22', [{ id: 'a', total: 1 }]],
      ['PATCH', '/rest/v1/sales', 'client_name=ilike.%25riz%25&id=in.%28a%2Cb%29&total=gte.10', { status: 'Payée' }],
      ['DELETE', '/rest/v1/sales', 'id=eq.c&total=lte.5', undefined],
    ]);
    expect(store.queue).toEqual([]);
  });

  it('replays an upsert on its conflict column', async () => {
    queue({ tableName: 'company_settings', operation: 'upsert', payload: { records: [{ user_id: 'u1' }], onConflict: 'user_id' } });
    loop = startDesktopSync(client);
    await settle();
    expect(backend.requests[0].search.get('on_conflict')).toBe('user_id');
    expect(backend.requests[0].headers.prefer).toContain('resolution=merge-duplicates');
  });

  it('warns once about an unknown kind and drops it', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    queue({ operation: 'merge' as never });
    loop = startDesktopSync(client);
    await settle();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith('[desktop-sync] skipping unknown operation type', expect.objectContaining({ operation: 'merge' }));
    expect(store.queue).toEqual([]);
    expect(backend.requests).toHaveLength(0);
  });

  it('keeps a refused operation pending, goes on with the next and retries every 5 seconds', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    useBackend((request) =>
      (request.body as { id?: string }[])[0]?.id === 'bad'
        ? { status: 400, body: { message: 'invalid input syntax', code: '22P02' } }
        : { status: 201 },
    );
    queue({ operation: 'insert', payload: { records: [{ id: 'bad' }] } });
    queue({ operation: 'insert', payload: { records: [{ id: 'good' }] } });
    loop = startDesktopSync(client);
    await settle();
    expect(backend.requests).toHaveLength(2);
    expect(store.queue.map((operation) => operation.payload.records?.[0].id)).toEqual(['bad']);
    expect(error).toHaveBeenCalledWith(
      '[desktop-sync] failed to process operation',
      expect.objectContaining({ id: '1' }),
      expect.objectContaining({ message: 'invalid input syntax' }),
    );

    await vi.advanceTimersByTimeAsync(5000);
    expect(backend.requests).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(5000);
    expect(backend.requests).toHaveLength(4);
  });

  it('sends a change made offline once back online, and mirrors the replay locally', async () => {
    setOnline(false);
    const made = await client.from('clients').insert({ name: 'Awa' }).select().single();
    const row = made.data as { id: string; name: string };
    loop = startDesktopSync(client);
    await settle();
    expect(backend.requests).toHaveLength(0);

    setOnline(true);
    await settle();
    expect(backend.requests).toHaveLength(1);
    expect(backend.requests[0].body).toEqual([row]);
    expect(store.queue).toEqual([]);
    expect(store.rows('clients')).toEqual([row]);
  });
});
