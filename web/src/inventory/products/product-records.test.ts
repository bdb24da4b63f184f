// What the product form keeps of typed numbers, the values it starts from
// and saves, the card's price text, and the explanation of a refused delete.

import { describe, expect, it } from 'vitest';
import { productDeleteReason } from './delete-refusal';
import { cardPrice, initialProductValues, parsePrice, parseQuantity, savedProductValues, type ProductRow } from './product-records';

describe('number fields', () => {
  it.each([
    ['12.7', 12, 12.7],
    ['0', 0, 0],
    ['', '', ''],
    ['  ', '', ''],
    ['abc', '', ''],
    ['-3.5', -3, -3.5],
    ['-0.4', 0, -0.4],
  ])('"%s" keeps quantity %j and price %j', (text, quantity, price) => {
    expect(parseQuantity(text)).toBe(quantity);
    expect(parsePrice(text)).toBe(price);
  });
});

describe('form values', () => {
  const saleMadeProduct = {
    id: 'p1', name: 'Savon', category_id: null, is_sellable: null, quantity: 0, purchase_price: null,
    sale_price: 500, supplier_id: null, purchase_type: null, category: null, supplier: null,
  } as ProductRow;

  it('starts a product made during a sale with its empty values shown empty', () => {
    expect(initialProductValues(saleMadeProduct, 'me')).toEqual({
      id: 'p1', name: 'Savon', category_id: null, is_sellable: true, quantity: 0, purchase_price: '',
      sale_price: 500, supplier_id: null, purchase_type: 'Comptant', user_id: 'me',
    });
  });

  it('saves every value but the id, owned by the signed-in user', () => {
    const saved = savedProductValues({ ...initialProductValues(saleMadeProduct, 'someone'), name: 'Savon noir' }, 'me');
    expect(saved).not.toHaveProperty('id');
    expect(saved).toMatchObject({ name: 'Savon noir', user_id: 'me', purchase_price: '' });
  });
});

describe('card price', () => {
  it.each([
    [15000, '15000 F'],
    [1250.5, '1250.5 F'],
    [0, 'N/A'],
    [null, 'N/A'],
    ['', 'N/A'],
  ])('%j shows %s', (price, text) => {
    expect(cardPrice(price)).toBe(text);
  });
});

describe('refused delete', () => {
  const referenced = (table: string) => ({
    code: '23503',
    message: `update or delete on table "products" violates foreign key constraint "${table}_product_id_fkey" on table "${table}"`,
  });

  it.each([
    ['sale_items', 'des ventes enregistrées'],
    ['purchase_order_items', 'des commandes fournisseurs'],
  ])('a product named by %s is explained without the database text', (table, where) => {
    const reason = productDeleteReason(referenced(table));
    expect(reason).toContain(`Ce produit figure dans ${where}`);
    expect(reason).not.toMatch(/violates|foreign key|sale_items|purchase_order_items/);
  });

  it('keeps the backend message for any other failure', () => {
    expect(productDeleteReason({ code: '42501', message: 'permission denied' })).toBe('permission denied');
  });
});
