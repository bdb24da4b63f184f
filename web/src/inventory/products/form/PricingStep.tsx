// Step 2 of the product form: the quantity in stock and the two prices.

import { parsePrice, parseQuantity } from '../product-records';
import type { StepProps } from './DetailsStep';
import { NumberField } from './NumberField';

export function PricingStep({ values, change }: StepProps) {
  return (
    <div className="grid gap-4">
      <h3 className="font-semibold text-slate-800">Tarifs et Stock</h3>
      <NumberField id="product-quantity" label="Quantité" value={values.quantity} parse={parseQuantity} onChange={(quantity) => change({ quantity })} />
      <div className="grid gap-4 sm:grid-cols-2">
        <NumberField
          id="product-purchase-price"
          label="Prix d'achat (FCFA)"
          value={values.purchase_price}
          parse={parsePrice}
          onChange={(purchase_price) => change({ purchase_price })}
        />
        <NumberField
          id="product-sale-price"
          label="Prix de vente (FCFA)"
          value={values.sale_price}
          parse={parsePrice}
          onChange={(sale_price) => change({ sale_price })}
        />
      </div>
    </div>
  );
}
