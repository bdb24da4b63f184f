// @vitest-environment jsdom
// Without a local store, and with one while online, the layered client must
// send the very requests supabase-js sends and hand back its results
// untouched. Both clients talk over real HTTP to a small local server.

import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { createBackendClient } from './backend-client';
import { OfflineQueryBuilder } from './offline-query-builder';
import { MemoryStore, offerLocalStore, withdrawLocalStore } from './testing/memory-store';

interface Seen {
  method?: string;
  url?: string;
  headers: Record<string, unknown>;
  body: string;
}

let server: Server;
let baseUrl: string;
let seen: Seen[] = [];

function answer(request: IncomingMessage, body: string): { status: number; headers: Record<string, string>; body?: string } {
  const url = new URL(request.url ?? '/', 'http://local');
  if (url.pathname.endsWith('/broken')) {
    return { status: 400, headers: {}, body: JSON.stringify({ code: '22P02', message: 'invalid input', details: null, hint: null }) };
  }
  if (request.method === 'GET' || request.method === 'HEAD') {
    const rows = [{ id: 'a', total: 5 }, { id: 'b', total: null }];
    return { status: 200, headers: { 'content-range': '0-1/7' }, body: JSON.stringify(url.searchParams.has('single') ? rows[0] : rows) };
  }
  if ((request.headers.prefer ?? '').includes('return=representation')) return { status: 201, headers: {}, body };
  return { status: request.method === 'POST' ? 201 : 204, headers: {} };
}

beforeAll(async () => {
  server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      const { 'x-client-info': _info, host: _host, connection: _connection, ...headers } = request.headers;
      seen.push({ method: request.method, url: request.url, headers, body });
      const reply = answer(request, body);
      response.writeHead(reply.status, { 'content-type': 'application/json', ...reply.headers });
      response.end(reply.body);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  baseUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
afterEach(() => withdrawLocalStore());

let clientCount = 0;
const options = (name: string) => {
  clientCount += 1;
  return { auth: { persistSession: false, autoRefreshToken: false, storageKey: `${name}-${clientCount}` } };
};

type Query = (client: SupabaseClient) => PromiseLike<unknown>;
const queries: [string, Query][] = [
  ['a paged read with an exact count', (c) => c.from('sales').select('*, client:clients(name)', { count: 'exact' }).eq('user_id', 'u').in('status', ['Payée', 'Partiel']).ilike('note', '%riz%').gte('sale_date', '2024-01-01').lte('sale_date', '2024-12-31').order('sale_date', { ascending: false, nullsFirst: true }).range(10, 19)],
  ['a count only', (c) => c.from('sales').select('*', { count: 'exact', head: true })],
  ['a filter the layer does not record', (c) => c.from('sales').select('id').neq('status', 'Annulée').limit(3)],
  ['a single row', (c) => c.from('sales').select('*').eq('id', 'a').single()],
  ['an insert returning its row', (c) => c.from('sales').insert({ total: 3 }).select().single()],
  ['an update without rows back', (c) => c.from('sales').update({ status: 'Payée' }).eq('id', 'a')],
  ['an upsert on a conflict column', (c) => c.from('company_settings').upsert({ user_id: 'u', company_name: 'X' }, { onConflict: 'user_id' })],
  ['a delete', (c) => c.from('sales').delete().in('id', ['a', 'b'])],
  ['an error of the backend', (c) => c.from('broken').select('*')],
];

describe.each([
  ['without a local store', () => undefined],
  ['with a local store while online', () => offerLocalStore(new MemoryStore())],
])('the layered client %s', (_mode, setUp) => {
  it.each(queries)('sends and answers %s exactly as supabase-js', async (_name, query) => {
    setUp();
    const plain = createClient(baseUrl, 'anon-key', options('plain'));
    const layered = createBackendClient({ url: baseUrl, anonKey: 'anon-key', adminEmail: '' }, options('layered'));

    seen = [];
    const expected = await query(plain);
    const plainRequests = seen;
    seen = [];
    const actual = await query(layered);

    expect(seen).toEqual(plainRequests);
    expect(actual).toEqual(expected);
  });
});

it('hands out the backend’s own query when there is no local store', () => {
  const layered = createBackendClient({ url: baseUrl, anonKey: 'anon-key', adminEmail: '' }, options('direct'));
  expect(layered.from('sales')).not.toBeInstanceOf(OfflineQueryBuilder);
  offerLocalStore(new MemoryStore());
  expect(layered.from('sales')).toBeInstanceOf(OfflineQueryBuilder);
});

it('reports an unreachable backend as a result with status 0 in both', async () => {
  const closed = createServer();
  await new Promise<void>((resolve) => closed.listen(0, '127.0.0.1', resolve));
  const deadUrl = `http://127.0.0.1:${(closed.address() as AddressInfo).port}`;
  await new Promise<void>((resolve) => closed.close(() => resolve()));

  // A write: supabase-js retries failed reads with a back-off, not writes.
  const plain = await createClient(deadUrl, 'k', options('dead-plain')).from('sales').insert({ total: 1 });
  const store = new MemoryStore();
  offerLocalStore(store);
  const layered = await createBackendClient({ url: deadUrl, anonKey: 'k', adminEmail: '' }, options('dead-layered'))
    .from('sales')
    .insert({ total: 1 });
  expect(plain.status).toBe(0);
  expect(layered).toEqual(plain);
  // Online, a failed write is the backend's answer: nothing lands locally.
  expect(store.rows('sales')).toEqual([]);
  expect(store.queue).toEqual([]);
});
