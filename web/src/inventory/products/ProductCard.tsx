// One product card: the stock state in its colour, the name, the category
// ("Non classé" without one), the quantity in stock and the sale price.

import { CardActionsMenu } from '../shared/CardActionsMenu';
import { cn } from '../../ui/cn';
import { cardPrice, type ProductRow } from './product-records';
import { stockState, type StockTone } from './stock-state';

const toneClasses: Record<StockTone, string> = {
  grey: 'bg-slate-100 text-slate-700',
  green: 'bg-green-100 text-green-800',
  yellow: 'bg-yellow-100 text-yellow-800',
  red: 'bg-red-100 text-red-800',
};

interface ProductCardProps {
  product: ProductRow;
  onEdit(): void;
  onDelete(): void;
}

export function ProductCard({ product, onEdit, onDelete }: ProductCardProps) {
  const state = stockState(product);
  return (
    <article data-testid="product-card" className="flex flex-col gap-3 rounded-lg border border-slate-200 bg-white p-4 shadow-sm">
      <div className="flex items-start justify-between gap-2">
        <span
          data-testid="stock-state"
          data-tone={state.tone}
          className={cn('inline-flex rounded-full px-2.5 py-0.5 text-xs font-semibold', toneClasses[state.tone])}
        >
          {state.label}
        </span>
        <CardActionsMenu itemName={product.name} onEdit={onEdit} onDelete={onDelete} />
      </div>
      <div>
        <h3 data-testid="product-name" className="line-clamp-2 font-semibold text-slate-900" title={product.name}>
          {product.name}
        </h3>
        <p data-testid="product-category" className="text-sm text-slate-500">
          {product.category?.name ?? 'Non classé'}
        </p>
      </div>
      <div className="mt-auto flex items-end justify-between">
        <div>
          <p className="text-xs text-slate-500">Stock</p>
          <p data-testid="product-quantity" className="text-lg font-semibold text-slate-900">
            {product.quantity ?? 0}
          </p>
        </div>
        <p data-testid="product-price" className="font-semibold text-blue-700">
          {cardPrice(product.sale_price)}
        </p>
      </div>
    </article>
  );
}
