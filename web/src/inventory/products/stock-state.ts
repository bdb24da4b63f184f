// The stock state a product card shows: derived from the sale flag and the
// quantity each time, never stored. One threshold serves every product.

export type StockTone = 'grey' | 'green' | 'yellow' | 'red';

export interface StockState {
  label: 'Non disponible' | 'En stock' | 'Stock faible' | 'Rupture';
  tone: StockTone;
}

/** Up to this many units the stock counts as low. */
export const lowStockThreshold = 10;

function asNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

export function stockState(product: { is_sellable?: unknown; quantity?: unknown }): StockState {
  if (product.is_sellable !== true) return { label: 'Non disponible', tone: 'grey' };
  const quantity = asNumber(product.quantity);
  if (quantity !== null && quantity > lowStockThreshold) return { label: 'En stock', tone: 'green' };
  if (quantity !== null && quantity >= 1) return { label: 'Stock faible', tone: 'yellow' };
  return { label: 'Rupture', tone: 'red' };
}
