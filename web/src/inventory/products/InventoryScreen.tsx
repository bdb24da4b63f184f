// The inventory screen: product cards with their stock state, twelve a page
// (newest first, exact count), searched by name on the server as the user
// types; the product form, the confirmed delete and the "new_product" quick action.

import { Package, Plus, Search } from 'lucide-react';
import { useCallback, useState } from 'react';
import { toast } from '../../app/notices/notice-store';
import { useQuickAction } from '../../app/quick-actions';
import { backendClient } from '../../data/backend-client';
import { Button } from '../../ui/button';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { Input } from '../../ui/form-fields';
import { Pager } from '../../ui/pager';
import { Spinner } from '../../ui/spinner';
import { useDebouncedValue } from '../shared/use-debounced-value';
import { usePagedList, type PageRead } from '../shared/use-paged-list';
import { productDeleteReason } from './delete-refusal';
import { ProductFormDialog } from './form/ProductFormDialog';
import { ProductCard } from './ProductCard';
import { productListColumns, type ProductRow } from './product-records';
import { productNamePattern } from './product-search';

const productPageSize = 12;
const searchDelayMs = 300;

function reportLoadFailure() {
  toast({ title: 'Erreur', description: 'Impossible de charger les produits.', variant: 'destructive' });
}

/** The form's state: closed, or open on a product (null for a new one). */
type FormState = { open: false } | { open: true; product: ProductRow | null };

export function InventoryScreen() {
  const [search, setSearch] = useState('');
  const namePattern = productNamePattern(useDebouncedValue(search, searchDelayMs));
  const readPage = useCallback(
    async ({ from, to }: { from: number; to: number }): Promise<PageRead<ProductRow>> => {
      let query = backendClient().from('products').select(productListColumns, { count: 'exact' });
      if (namePattern) query = query.ilike('name', namePattern);
      const { data, count, error } = await query
        .order('created_at', { ascending: false })
        .order('id', { ascending: false })
        .range(from, to);
      return { rows: data as ProductRow[] | null, count, error };
    },
    [namePattern],
  );
  const list = usePagedList(readPage, productPageSize, reportLoadFailure);
  const [form, setForm] = useState<FormState>({ open: false });
  const [productToDelete, setProductToDelete] = useState<ProductRow | null>(null);
  const openForm = useCallback((product: ProductRow | null) => setForm({ open: true, product }), []);

  useQuickAction((action) => {
    if (action.quickAction === 'new_product') openForm(null);
  });

  const deleteProduct = async (product: ProductRow) => {
    const { error } = await backendClient().from('products').delete().eq('id', product.id);
    if (error) {
      toast({ title: 'Erreur', description: `Impossible de supprimer le produit. ${productDeleteReason(error)}`, variant: 'destructive' });
      return;
    }
    toast({ title: 'Succès', description: `Le produit "${product.name}" a été supprimé.` });
    list.reload();
  };

  return (
    <section data-testid="inventory-screen" className="grid gap-6">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-2xl font-bold text-slate-900">Inventaire</h2>
        <div className="flex flex-1 flex-wrap items-center justify-end gap-3">
          <div className="relative w-full max-w-xs">
            <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-slate-400" />
            <Input
              type="search"
              aria-label="Rechercher un produit"
              placeholder="Rechercher un produit..."
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              className="pl-9"
            />
          </div>
          <Button onClick={() => openForm(null)}>
            <Plus className="h-4 w-4" />
            Ajouter Produit
          </Button>
        </div>
      </header>

      {list.loading ? (
        <div className="flex flex-col items-center justify-center gap-3 py-16 text-slate-500">
          <Spinner className="h-8 w-8" />
          <p>Chargement des produits...</p>
        </div>
      ) : list.rows.length === 0 ? (
        <div data-testid="inventory-empty" className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-slate-300 bg-white py-16 text-center">
          <Package className="h-10 w-10 text-slate-300" />
          <p className="text-lg font-semibold text-slate-800">Aucun produit trouvé</p>
          <p className="text-sm text-slate-500">
            {namePattern ? `Aucun produit ne correspond à « ${search.trim()} ».` : 'Commencez par ajouter votre premier produit.'}
          </p>
          <Button onClick={() => openForm(null)}>
            <Plus className="h-4 w-4" />
            Ajouter un produit
          </Button>
        </div>
      ) : (
        <div>
          <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
            {list.rows.map((product) => (
              <ProductCard
                key={product.id}
                product={product}
                onEdit={() => openForm(product)}
                onDelete={() => setProductToDelete(product)}
              />
            ))}
          </div>
          <Pager page={list.page} totalPages={list.totalPages} onPageChange={list.setPage} />
        </div>
      )}

      {form.open && <ProductFormDialog product={form.product} onClose={() => setForm({ open: false })} onSaved={list.reload} />}
      <ConfirmDialog
        open={productToDelete !== null}
        onOpenChange={(open) => !open && setProductToDelete(null)}
        title="Êtes-vous sûr de vouloir supprimer ce produit ?"
        description={`Cette action est irréversible. Le produit "${productToDelete?.name ?? ''}" sera définitivement supprimé.`}
        onConfirm={() => (productToDelete ? deleteProduct(productToDelete) : undefined)}
      />
    </section>
  );
}
