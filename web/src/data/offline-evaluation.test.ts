// Offline filters, ilike patterns, orderings and key-column choice: the rules
// that must answer like the backend when rows come from the local copy.

import { describe, expect, it } from 'vitest';
import {
  applyFilters,
  applyOrderings,
  detectKeyColumn,
  ilikeToPattern,
  keyColumnFromFilters,
} from './offline-evaluation';
import type { FilterRecord, Row } from './query-records';

describe('ilike patterns', () => {
  it.each([
    ['%riz%', 'Sac de RIZ', true],
    ['riz', 'Sac de riz', false],
    ['riz', 'RIZ', true],
    ['r_z', 'Riz', true],
    ['r_z', 'Rizz', false],
    ['50%', '50 kg', true],
    ['50%', '150 kg', false],
    ['a.c', 'abc', false],
    ['a.c', 'A.C', true],
    ['(x)+', '(X)+', true],
    ['a\\%', 'a\\bc', true],
    ['%x%', 'a\nx', false],
    ['a%b', 'a\nb', false],
    ['_', '\n', false],
    ['%12%', 5123, true],
    ['', '', true],
  ])('pattern %j against %j gives %s', (pattern, value, expected) => {
    const rows = [{ v: value }];
    expect(applyFilters(rows, [{ type: 'ilike', column: 'v', value: pattern }])).toHaveLength(expected ? 1 : 0);
  });

  it('never matches an empty value and reads a null pattern as empty text', () => {
    const rows = [{ v: null }, {}, { v: '' }];
    expect(applyFilters(rows, [{ type: 'ilike', column: 'v', value: '%' }])).toEqual([{ v: '' }]);
    expect(ilikeToPattern(null).test('')).toBe(true);
  });
});

describe('filters', () => {
  const rows: Row[] = [
    { id: 1, qty: 5, code: '5', due: '2024-03-01', client: { name: 'Awa' } },
    { id: 2, qty: 12, code: null, due: '2024-11-20', client: null },
    { id: 3, qty: 'abc', due: null },
  ];
  const ids = (filters: FilterRecord[]) => applyFilters(rows, filters).map((row) => row.id);

  it.each<[string, FilterRecord[], number[]]>([
    ['no filter keeps every row', [], [1, 2, 3]],
    ['eq is strict on kind', [{ type: 'eq', column: 'qty', value: '5' }], []],
    ['eq on text', [{ type: 'eq', column: 'code', value: '5' }], [1]],
    ['eq null matches only null', [{ type: 'eq', column: 'code', value: null }], [2]],
    ['in matches any listed value', [{ type: 'in', column: 'id', value: [1, 3, 9] }], [1, 3]],
    ['in with a non-list matches nothing', [{ type: 'in', column: 'id', value: 1 }], []],
    ['gte on numbers skips non-numbers', [{ type: 'gte', column: 'qty', value: 5 }], [1, 2]],
    ['lte compares numeric text as a number', [{ type: 'lte', column: 'qty', value: '10' }], [1]],
    ['gte on ISO dates is chronological', [{ type: 'gte', column: 'due', value: '2024-06-01' }], [2]],
    ['lte never passes an empty value', [{ type: 'lte', column: 'due', value: '2099-01-01' }], [1, 2]],
    ['a dotted column reads a nested record', [{ type: 'eq', column: 'client.name', value: 'Awa' }], [1]],
    ['a dotted column through null finds nothing', [{ type: 'ilike', column: 'client.name', value: '%' }], [1]],
    [
      'filters combine',
      [
        { type: 'gte', column: 'qty', value: 1 },
        { type: 'lte', column: 'due', value: '2024-06-01' },
      ],
      [1],
    ],
  ])('%s', (_name, filters, expected) => {
    expect(ids(filters)).toEqual(expected);
  });
});

describe('orderings', () => {
  const rows: Row[] = [
    { id: 'a', due: '2024-05-01', amount: 10 },
    { id: 'b', due: null, amount: 20 },
    { id: 'c', due: '2024-01-15', amount: 10 },
    { id: 'd', amount: 5 },
    { id: 'e', due: '2024-05-01', amount: 30 },
  ];
  const order = (orderings: { column: string; ascending: boolean }[]) =>
    applyOrderings(rows, orderings).map((row) => row.id);

  it.each<[string, { column: string; ascending: boolean }[], string[]]>([
    ['no ordering keeps stored order', [], ['a', 'b', 'c', 'd', 'e']],
    ['ascending puts empty dates last, ties stable', [{ column: 'due', ascending: true }], ['c', 'a', 'e', 'b', 'd']],
    ['descending puts empty dates first', [{ column: 'due', ascending: false }], ['b', 'd', 'a', 'e', 'c']],
    [
      'a second ordering breaks ties',
      [
        { column: 'amount', ascending: true },
        { column: 'due', ascending: false },
      ],
      ['d', 'a', 'c', 'b', 'e'],
    ],
  ])('%s', (_name, orderings, expected) => {
    expect(order(orderings)).toEqual(expected);
  });

  it('does not reorder the caller’s list', () => {
    const before = rows.map((row) => row.id);
    applyOrderings(rows, [{ column: 'amount', ascending: false }]);
    expect(rows.map((row) => row.id)).toEqual(before);
  });
});

describe('key column choice', () => {
  it.each<[string, unknown[], string]>([
    ['id wins over references', [{ sale_id: 's', id: 'x' }], 'id'],
    ['a reference column when there is no id', [{ sale_id: 's', product_id: 'p' }], 'sale_id'],
    ['the first row with a candidate decides', [null, { name: 'n' }, { product_id: 'p' }, { id: 1 }], 'product_id'],
    ['null values do not count', [{ id: null, uuid: 'u' }], 'uuid'],
    ['fallback when no row has one', [{ name: 'x' }], 'fallback'],
  ])('from rows: %s', (_name, rows, expected) => {
    expect(detectKeyColumn(rows, 'fallback')).toBe(expected);
  });

  it('from filters: the first eq on a candidate column', () => {
    const filters: FilterRecord[] = [
      { type: 'in', column: 'id', value: [1] },
      { type: 'eq', column: 'status', value: 'Payée' },
      { type: 'eq', column: 'sale_id', value: 's' },
      { type: 'eq', column: 'id', value: 1 },
    ];
    expect(keyColumnFromFilters(filters, 'id')).toBe('sale_id');
    expect(keyColumnFromFilters(filters.slice(0, 2), 'fallback')).toBe('fallback');
  });
});
