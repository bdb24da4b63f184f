// @vitest-environment jsdom
// The local-store facade: an absent store, a missing first argument and a
// failing store all give the same harmless answer; failures are logged.

import { afterEach, describe, expect, it, vi } from 'vitest';
import { desktopDataClient } from './desktop-data-client';
import type { LocalStore } from './local-store';
import { MemoryStore, offerLocalStore, withdrawLocalStore } from './testing/memory-store';

type Call = [operation: keyof LocalStore, args: unknown[], fallback: unknown];

const operation = { tableName: 't', operation: 'delete', payload: {}, filters: [], keyColumn: 'id' };
const calls: Call[] = [
  ['getTable', ['t'], []],
  ['replaceTable', ['t', []], []],
  ['upsertRecords', ['t', [{ id: 1 }]], []],
  ['getItem', ['session'], null],
  ['setItem', ['session', { a: 1 }], null],
  ['clearTable', ['t'], undefined],
  ['enqueueOperation', [operation], null],
  ['getPendingOperations', [], []],
  ['markOperationProcessed', ['1'], undefined],
  ['clearQueue', [], undefined],
];

function run(name: keyof LocalStore, args: unknown[]): Promise<unknown> {
  const facade = desktopDataClient as unknown as Record<string, (...callArgs: unknown[]) => Promise<unknown>>;
  return facade[name](...args);
}

afterEach(() => withdrawLocalStore());

describe('desktopDataClient', () => {
  it.each(calls)('%s answers its empty result without a store', async (name, args, fallback) => {
    expect(await run(name, args)).toEqual(fallback);
  });

  it.each(calls)('%s logs a store failure and answers its empty result', async (name, args, fallback) => {
    const store = new MemoryStore();
    store.failing.add(name);
    offerLocalStore(store);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await run(name, args)).toEqual(fallback);
    expect(error).toHaveBeenCalledWith(`[desktopDataClient] ${name} error:`, expect.any(Error));
  });

  it.each([
    ['getTable', ['']],
    ['upsertRecords', [undefined, [{ id: 1 }]]],
    ['setItem', ['', 'x']],
    ['enqueueOperation', [{}]],
    ['markOperationProcessed', [null]],
  ] as const)('%s with a missing first argument does not reach the store', async (name, args) => {
    const store = new MemoryStore();
    offerLocalStore(store);
    await run(name, [...args]);
    expect(store.calls).toEqual([]);
  });

  it('passes calls and results through to the store', async () => {
    const store = new MemoryStore();
    offerLocalStore(store);
    await desktopDataClient.upsertRecords('products', [{ id: 'p1', name: 'Riz' }]);
    await desktopDataClient.upsertRecords('products', [{ id: 'p1', quantity: 3 }]);
    expect(await desktopDataClient.getTable('products')).toEqual([{ id: 'p1', name: 'Riz', quantity: 3 }]);
    await desktopDataClient.setItem('session', null);
    expect(await desktopDataClient.getItem('session')).toBeNull();
    await desktopDataClient.enqueueOperation(operation as never);
    const [pending] = await desktopDataClient.getPendingOperations();
    await desktopDataClient.markOperationProcessed(pending.id);
    expect(await desktopDataClient.getPendingOperations()).toEqual([]);
  });
});
