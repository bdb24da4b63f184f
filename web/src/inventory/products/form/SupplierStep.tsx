// Step 3 of the product form: the usual supplier (optional) and how the
// product is bought.

import { useEffect, useState } from 'react';
import { cn } from '../../../ui/cn';
import { Label } from '../../../ui/form-fields';
import { ChoiceList, type Choice } from '../../shared/ChoiceList';
import { readSupplierChoices } from '../../suppliers/supplier-records';
import { purchaseTypes } from '../product-records';
import type { StepProps } from './DetailsStep';

export function SupplierStep({ values, change }: StepProps) {
  const [suppliers, setSuppliers] = useState<Choice[]>([]);

  useEffect(() => {
    let current = true;
    void readSupplierChoices().then((read) => current && setSuppliers(read));
    return () => {
      current = false;
    };
  }, []);

  return (
    <div className="grid gap-4">
      <h3 className="font-semibold text-slate-800">Fournisseur</h3>
      <div className="grid gap-1.5">
        <Label htmlFor="product-supplier">Fournisseur</Label>
        <ChoiceList
          id="product-supplier"
          choices={suppliers}
          value={values.supplier_id}
          placeholder="Sélectionner un fournisseur (optionnel)"
          noChoiceLabel={values.supplier_id ? 'Aucun fournisseur' : undefined}
          onChange={(supplierId) => change({ supplier_id: supplierId })}
        />
      </div>
      <fieldset className="grid gap-2">
        <legend className="mb-1.5 text-sm font-medium text-slate-700">Type d'achat</legend>
        <div className="flex flex-wrap gap-2">
          {purchaseTypes.map((type) => (
            <label
              key={type}
              className={cn(
                'flex cursor-pointer items-center gap-2 rounded-md border px-3 py-2 text-sm',
                values.purchase_type === type ? 'border-blue-600 bg-blue-50 text-blue-800' : 'border-slate-300 text-slate-700',
              )}
            >
              <input
                type="radio"
                name="purchase_type"
                value={type}
                checked={values.purchase_type === type}
                onChange={() => change({ purchase_type: type })}
                className="accent-blue-600"
              />
              {type}
            </label>
          ))}
        </div>
      </fieldset>
    </div>
  );
}
