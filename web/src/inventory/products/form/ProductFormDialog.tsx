// The product form: a dialog in three steps (details, prices and stock,
// supplier) that adds a product or edits one. The screen mounts it on each
// opening, so it always starts at step 1 with fresh values.

import { useState } from 'react';
import { toast } from '../../../app/notices/notice-store';
import { useAuth } from '../../../auth/auth-context';
import { backendClient } from '../../../data/backend-client';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogFooter } from '../../../ui/dialog';
import { Spinner } from '../../../ui/spinner';
import { initialProductValues, savedProductValues, type ProductFormValues, type ProductRow } from '../product-records';
import { DetailsStep } from './DetailsStep';
import { PricingStep } from './PricingStep';
import { StepIndicator } from './StepIndicator';
import { SupplierStep } from './SupplierStep';

const stepCount = 3;

interface ProductFormDialogProps {
  /** The product being edited, or null for a new one. */
  product: ProductRow | null;
  onClose(): void;
  onSaved(): void;
}

export function ProductFormDialog({ product, onClose, onSaved }: ProductFormDialogProps) {
  const { user } = useAuth();
  const [step, setStep] = useState(1);
  const [values, setValues] = useState<ProductFormValues>(() => initialProductValues(product, user?.id ?? ''));
  const [saving, setSaving] = useState(false);
  const editing = product !== null;

  const change = (changes: Partial<ProductFormValues>) => setValues((previous) => ({ ...previous, ...changes }));
  const goTo = (next: number) => setStep(Math.min(stepCount, Math.max(1, next)));
  const detailsComplete = values.name !== '' && Boolean(values.category_id);

  const save = async () => {
    if (!user) {
      toast({ title: 'Erreur', description: 'Utilisateur non authentifié.', variant: 'destructive' });
      return;
    }
    setSaving(true);
    try {
      const saved = savedProductValues(values, user.id);
      const products = backendClient().from('products');
      const { error } = editing
        ? await products.update(saved).eq('id', product.id).select().single()
        : await products.insert(saved).select().single();
      if (error) {
        toast({ title: 'Erreur', description: `Impossible d'enregistrer le produit: ${error.message}`, variant: 'destructive' });
        return;
      }
      toast({ title: 'Succès', description: `Produit ${editing ? 'modifié' : 'ajouté'} avec succès !` });
      onSaved();
      onClose();
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent
        title={editing ? 'Modifier un produit' : 'Ajouter un nouveau produit'}
        description="Remplissez les détails du produit ci-dessous."
        className="max-w-xl"
      >
        <div className="grid gap-6">
          <StepIndicator step={step} count={stepCount} />
          {step === 1 && <DetailsStep values={values} change={change} />}
          {step === 2 && <PricingStep values={values} change={change} />}
          {step === 3 && <SupplierStep values={values} change={change} />}
        </div>
        <DialogFooter>
          {step > 1 && (
            <Button variant="outline" disabled={saving} onClick={() => goTo(step - 1)}>
              ← Précédent
            </Button>
          )}
          {step < stepCount ? (
            <Button disabled={step === 1 && !detailsComplete} onClick={() => goTo(step + 1)}>
              Suivant →
            </Button>
          ) : (
            <Button disabled={saving} onClick={() => void save()}>
              {saving && <Spinner className="h-4 w-4 text-white" />}
              {editing ? 'Modifier' : 'Ajouter'}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
