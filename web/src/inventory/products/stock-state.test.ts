// The stock state of a product for each quantity around the low-stock
// threshold, and the unavailable flag that overrides any quantity.

import { describe, expect, it } from 'vitest';
import { stockState } from './stock-state';

describe('stock state', () => {
  it.each([
    [11, 'En stock', 'green'],
    [10, 'Stock faible', 'yellow'],
    [1, 'Stock faible', 'yellow'],
    [0, 'Rupture', 'red'],
    [-4, 'Rupture', 'red'],
    [null, 'Rupture', 'red'],
    [undefined, 'Rupture', 'red'],
    ['12', 'En stock', 'green'],
    ['', 'Rupture', 'red'],
  ])('a sellable product with quantity %j is "%s" (%s)', (quantity, label, tone) => {
    expect(stockState({ is_sellable: true, quantity })).toEqual({ label, tone });
  });

  it.each([false, null, undefined])('is_sellable %j shows "Non disponible" whatever the stock', (isSellable) => {
    expect(stockState({ is_sellable: isSellable, quantity: 500 })).toEqual({ label: 'Non disponible', tone: 'grey' });
  });
});
