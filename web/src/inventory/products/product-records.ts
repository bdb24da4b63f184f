// Product rows as the inventory reads them, the values the product form
// edits, and the conversions between the two: initial values, what the
// number fields keep of the typed text, and the row a save sends.

import type { Row } from '../../data/query-records';

export const purchaseTypes = ['Comptant', 'Crédit', 'Partiel'] as const;
export type PurchaseType = (typeof purchaseTypes)[number];

/** A products row with its category's and supplier's names embedded. */
export interface ProductRow extends Row {
  id: string;
  name: string;
  category_id: string | null;
  is_sellable: boolean | null;
  quantity: number | null;
  purchase_price: number | null;
  sale_price: number | null;
  supplier_id: string | null;
  purchase_type: string | null;
  category: { name: string } | null;
  supplier: { name: string } | null;
}

/** An empty number field holds '' and is sent as such (the backend refuses it). */
export type NumberValue = number | '';

export interface ProductFormValues {
  id?: string;
  name: string;
  category_id: string | null;
  is_sellable: boolean;
  quantity: NumberValue;
  purchase_price: NumberValue;
  sale_price: NumberValue;
  supplier_id: string | null;
  purchase_type: string;
  user_id: string;
}

/** The columns the inventory reads, with the two names embedded. */
export const productListColumns = '*, category:product_categories(name), supplier:suppliers(name)';

function storedNumber(value: unknown): NumberValue {
  return typeof value === 'number' && Number.isFinite(value) ? value : '';
}

export function initialProductValues(product: ProductRow | null, userId: string): ProductFormValues {
  if (!product) {
    return {
      name: '',
      category_id: null,
      is_sellable: true,
      quantity: '',
      purchase_price: '',
      sale_price: '',
      supplier_id: null,
      purchase_type: 'Comptant',
      user_id: userId,
    };
  }
  return {
    id: product.id,
    name: product.name ?? '',
    category_id: product.category_id ?? null,
    is_sellable: product.is_sellable ?? true,
    quantity: storedNumber(product.quantity),
    purchase_price: storedNumber(product.purchase_price),
    sale_price: storedNumber(product.sale_price),
    supplier_id: product.supplier_id ?? null,
    purchase_type: product.purchase_type || 'Comptant',
    user_id: userId,
  };
}

function typedNumber(text: string): number | null {
  if (text.trim() === '') return null;
  const parsed = Number(text);
  return Number.isFinite(parsed) ? parsed : null;
}

/** "Quantité" keeps the whole-number part of what is typed. */
export function parseQuantity(text: string): NumberValue {
  const parsed = typedNumber(text);
  return parsed === null ? '' : Math.trunc(parsed) || 0;
}

/** The prices keep the decimal number typed. */
export function parsePrice(text: string): NumberValue {
  const parsed = typedNumber(text);
  return parsed === null ? '' : parsed;
}

/** The row a save writes: every value but the id, owned by the signed-in user. */
export function savedProductValues(values: ProductFormValues, userId: string): Omit<ProductFormValues, 'id'> {
  const { id: _id, ...saved } = values;
  return { ...saved, user_id: userId };
}

/** The card's price: the plain number and " F", or "N/A" without a price. */
export function cardPrice(salePrice: unknown): string {
  const price = typeof salePrice === 'number' ? salePrice : typeof salePrice === 'string' ? Number(salePrice) : NaN;
  return Number.isFinite(price) && price !== 0 ? `${price} F` : 'N/A';
}
