// Step 1 of the product form: the name, the category (chosen from the list
// or created on the spot) and whether the product is offered for sale.

import * as Checkbox from '@radix-ui/react-checkbox';
import { Check } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useAuth } from '../../../auth/auth-context';
import { Input, Label } from '../../../ui/form-fields';
import { CategoryQuickCreate } from '../../categories/CategoryQuickCreate';
import { readCategoryChoices } from '../../categories/category-records';
import { ChoiceList, type Choice } from '../../shared/ChoiceList';
import type { ProductFormValues } from '../product-records';

interface StepProps {
  values: ProductFormValues;
  change(changes: Partial<ProductFormValues>): void;
}

export function DetailsStep({ values, change }: StepProps) {
  const { user } = useAuth();
  const [categories, setCategories] = useState<Choice[]>([]);
  const userId = user?.id;

  useEffect(() => {
    if (!userId) return;
    let current = true;
    void readCategoryChoices().then((read) => {
      // A category created while the list was loading stays in it.
      if (current) setCategories((shown) => [...read, ...shown.filter((category) => !read.some((r) => r.id === category.id))]);
    });
    return () => {
      current = false;
    };
  }, [userId]);

  const addCreatedCategory = (category: Choice) => {
    setCategories((shown) => [...shown, category]);
    change({ category_id: category.id });
  };

  return (
    <div className="grid gap-4">
      <h3 className="font-semibold text-slate-800">Détails du produit</h3>
      <div className="grid gap-1.5">
        <Label htmlFor="product-name">Nom du produit</Label>
        <Input id="product-name" placeholder="Ex: T-shirt en coton" value={values.name} onChange={(event) => change({ name: event.target.value })} />
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="product-category">Catégorie</Label>
        <ChoiceList
          id="product-category"
          choices={categories}
          value={values.category_id}
          placeholder="Sélectionner une catégorie"
          onChange={(categoryId) => change({ category_id: categoryId })}
        />
        <CategoryQuickCreate onCreated={addCreatedCategory} />
      </div>
      <div className="flex items-start gap-3 rounded-md border border-slate-200 p-3">
        <Checkbox.Root
          id="product-sellable"
          checked={values.is_sellable}
          onCheckedChange={(checked) => change({ is_sellable: checked === true })}
          className="mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded border border-slate-400 bg-white data-[state=checked]:border-blue-600 data-[state=checked]:bg-blue-600"
        >
          <Checkbox.Indicator>
            <Check className="h-4 w-4 text-white" />
          </Checkbox.Indicator>
        </Checkbox.Root>
        <div className="grid gap-0.5">
          <Label htmlFor="product-sellable">Disponible à la vente</Label>
          <p className="text-xs text-slate-500">
            {values.is_sellable
              ? 'Ce produit sera visible dans la liste des produits disponibles pour la vente'
              : "Ce produit n'est pas proposé à la vente : il reste dans l'inventaire et les commandes."}
          </p>
        </div>
      </div>
    </div>
  );
}

export type { StepProps };
