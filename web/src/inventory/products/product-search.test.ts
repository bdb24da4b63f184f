// The search pattern: a trimmed fragment between wildcards, with the
// user's wildcard characters escaped.

import { expect, it } from 'vitest';
import { productNamePattern } from './product-search';

it.each([
  ['', null],
  ['   ', null],
  [' riz ', '%riz%'],
  ['Savon Noir', '%Savon Noir%'],
  ['50%', '%50\\%%'],
  ['a_b\\c', '%a\\_b\\\\c%'],
])('the search %j gives the pattern %j', (search, pattern) => {
  expect(productNamePattern(search)).toBe(pattern);
});
