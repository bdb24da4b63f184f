// Record copies and offline key values: what reaches the store and the backend.

import { afterEach, describe, expect, it, vi } from 'vitest';
import { cloneRecord, generateOfflineId, readColumnValue } from './row-values';

const uuidForm = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('cloneRecord', () => {
  it.each([
    ['drops undefined fields and functions', { a: 1, b: undefined, f: () => 1 }, { a: 1 }],
    ['turns dates into ISO text', { d: new Date('2024-02-03T04:05:06Z') }, { d: '2024-02-03T04:05:06.000Z' }],
    ['turns non-finite numbers into null', { n: Number.NaN, i: Infinity }, { n: null, i: null }],
    ['gives an empty record for null', null, {}],
    ['gives an empty record for undefined', undefined, {}],
  ])('%s', (_name, value, expected) => {
    expect(cloneRecord(value)).toEqual(expected);
  });

  it('shares nothing with the original', () => {
    const original = { nested: { list: [1] } };
    const copy = cloneRecord(original);
    original.nested.list.push(2);
    expect(copy).toEqual({ nested: { list: [1] } });
  });
});

describe('generateOfflineId', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('gives distinct version-4 UUIDs', () => {
    const ids = new Set(Array.from({ length: 50 }, generateOfflineId));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(uuidForm);
  });

  it('keeps the UUID form without randomUUID (page served over plain http)', () => {
    const realCrypto = globalThis.crypto;
    const getRandomValues = vi.fn((bytes: Uint8Array) => realCrypto.getRandomValues(bytes));
    vi.stubGlobal('crypto', { getRandomValues });
    expect(generateOfflineId()).toMatch(uuidForm);
    expect(getRandomValues).toHaveBeenCalledOnce();
  });

  it('keeps the UUID form without any crypto object', () => {
    vi.stubGlobal('crypto', undefined);
    expect(generateOfflineId()).toMatch(uuidForm);
  });
});

describe('readColumnValue', () => {
  it.each([
    [{ a: 1 }, 'a', 1],
    [{ client: { name: 'Awa' } }, 'client.name', 'Awa'],
    [{ client: null }, 'client.name', undefined],
    [{ client: { name: 'Awa' } }, 'client.name.first', undefined],
    [null, 'a', undefined],
  ])('%j at %s gives %j', (row, column, expected) => {
    expect(readColumnValue(row, column)).toEqual(expected);
  });
});
