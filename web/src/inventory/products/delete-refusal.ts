// Why the backend refused to delete a product, in words a shopkeeper reads:
// a product that sales or supplier orders still name is kept for their
// history. Any other failure keeps the backend's own message.

interface BackendError {
  message?: string;
  code?: string;
  details?: string | null;
}

/** The PostgreSQL code of a row still referenced by another table. */
const stillReferencedCode = '23503';

export function productDeleteReason(error: BackendError): string {
  if (error.code !== stillReferencedCode) return error.message ?? '';
  const text = `${error.message ?? ''} ${error.details ?? ''}`;
  const inSales = text.includes('sale_items');
  const inOrders = text.includes('purchase_order_items');
  const where =
    inSales && !inOrders
      ? 'des ventes enregistrées'
      : inOrders && !inSales
        ? 'des commandes fournisseurs'
        : 'des ventes ou des commandes fournisseurs';
  return (
    `Ce produit figure dans ${where} : il est conservé pour garder leur historique. ` +
    'Pour ne plus le proposer à la vente, modifiez-le et décochez « Disponible à la vente ».'
  );
}
