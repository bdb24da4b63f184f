// The suppliers screen: a paged grid of supplier cards (newest first, eight
// a page), the supplier form for adding and editing, the confirmed delete,
// and the "new_supplier" quick action that opens the form once.

import { Plus, Truck } from 'lucide-react';
import { useCallback, useState } from 'react';
import { toast } from '../../app/notices/notice-store';
import { useQuickAction } from '../../app/quick-actions';
import { backendClient } from '../../data/backend-client';
import { Button } from '../../ui/button';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { Pager } from '../../ui/pager';
import { Spinner } from '../../ui/spinner';
import { usePagedList, type PageRead } from '../shared/use-paged-list';
import { SupplierCard } from './SupplierCard';
import { SupplierFormDialog } from './SupplierFormDialog';
import { supplierPageSize, type SupplierRow } from './supplier-records';

async function readSupplierPage({ from, to }: { from: number; to: number }): Promise<PageRead<SupplierRow>> {
  const { data, count, error } = await backendClient()
    .from('suppliers')
    .select('*', { count: 'exact' })
    .order('created_at', { ascending: false })
    .order('id', { ascending: false })
    .range(from, to);
  return { rows: data as SupplierRow[] | null, count, error };
}

/** The form's state: closed, or open on a supplier (null for a new one). */
type FormState = { open: false } | { open: true; supplier: SupplierRow | null };

function reportLoadFailure() {
  toast({ title: 'Erreur', description: 'Impossible de charger les fournisseurs.', variant: 'destructive' });
}

export function SuppliersScreen() {
  const list = usePagedList(readSupplierPage, supplierPageSize, reportLoadFailure);
  const [form, setForm] = useState<FormState>({ open: false });
  const [supplierToDelete, setSupplierToDelete] = useState<SupplierRow | null>(null);
  const openForm = useCallback((supplier: SupplierRow | null) => setForm({ open: true, supplier }), []);

  useQuickAction((action) => {
    if (action.quickAction === 'new_supplier') openForm(null);
  });

  const deleteSupplier = async (supplier: SupplierRow) => {
    const { error } = await backendClient().from('suppliers').delete().eq('id', supplier.id);
    if (error) {
      toast({ title: 'Erreur', description: `Impossible de supprimer le fournisseur. ${error.message}`, variant: 'destructive' });
      return;
    }
    toast({ title: 'Succès', description: `Le fournisseur "${supplier.name}" a été supprimé.` });
    list.reload();
  };

  return (
    <section data-testid="suppliers-screen" className="grid gap-6">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-2xl font-bold text-slate-900">Gestion des Fournisseurs</h2>
        <Button onClick={() => openForm(null)}>
          <Plus className="h-4 w-4" />
          Ajouter Fournisseur
        </Button>
      </header>

      {list.loading ? (
        <div className="flex flex-col items-center justify-center gap-3 py-16 text-slate-500">
          <Spinner className="h-8 w-8" />
          <p>Chargement des fournisseurs...</p>
        </div>
      ) : list.rows.length === 0 ? (
        <div data-testid="suppliers-empty" className="flex flex-col items-center gap-4 rounded-lg border border-dashed border-slate-300 bg-white py-16 text-center">
          <Truck className="h-10 w-10 text-slate-300" />
          <p className="text-slate-600">Aucun fournisseur trouvé.</p>
          <Button onClick={() => openForm(null)}>
            <Plus className="h-4 w-4" />
            Ajouter votre premier fournisseur
          </Button>
        </div>
      ) : (
        <div>
          <div className="grid items-start gap-4 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
            {list.rows.map((supplier) => (
              <SupplierCard
                key={supplier.id}
                supplier={supplier}
                onEdit={() => openForm(supplier)}
                onDelete={() => setSupplierToDelete(supplier)}
              />
            ))}
          </div>
          <Pager page={list.page} totalPages={list.totalPages} onPageChange={list.setPage} />
        </div>
      )}

      {form.open && <SupplierFormDialog supplier={form.supplier} onClose={() => setForm({ open: false })} onSaved={list.reload} />}
      <ConfirmDialog
        open={supplierToDelete !== null}
        onOpenChange={(open) => !open && setSupplierToDelete(null)}
        title="Êtes-vous sûr de vouloir supprimer ce fournisseur ?"
        description={`Cette action est irréversible. Le fournisseur "${supplierToDelete?.name ?? ''}" sera définitivement supprimé.`}
        onConfirm={() => (supplierToDelete ? deleteSupplier(supplierToDelete) : undefined)}
      />
    </section>
  );
}
