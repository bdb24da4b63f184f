// One supplier card: the name, then the contact, e-mail and telephone lines
// that are filled, and the notes in a footer. The address stays in the form.

import { Mail, Phone, User } from 'lucide-react';
import { CardActionsMenu } from '../shared/CardActionsMenu';
import type { SupplierRow } from './supplier-records';

interface SupplierCardProps {
  supplier: SupplierRow;
  onEdit(): void;
  onDelete(): void;
}

export function SupplierCard({ supplier, onEdit, onDelete }: SupplierCardProps) {
  return (
    <article data-testid="supplier-card" className="flex flex-col rounded-lg border border-slate-200 bg-white p-4 shadow-sm">
      <div className="flex items-start justify-between gap-2">
        <h3 data-testid="supplier-name" className="break-words font-semibold text-slate-900">
          {supplier.name}
        </h3>
        <CardActionsMenu itemName={supplier.name} onEdit={onEdit} onDelete={onDelete} />
      </div>
      <div className="mt-2 grid gap-1.5 text-sm text-slate-600">
        {supplier.contact_person && (
          <p data-testid="supplier-contact" className="flex items-center gap-2">
            <User className="h-4 w-4 shrink-0 text-slate-400" />
            {supplier.contact_person}
          </p>
        )}
        {supplier.email && (
          <p data-testid="supplier-email" className="flex items-center gap-2">
            <Mail className="h-4 w-4 shrink-0 text-slate-400" />
            <span className="truncate">{supplier.email}</span>
          </p>
        )}
        {supplier.phone && (
          <p data-testid="supplier-phone" className="flex items-center gap-2">
            <Phone className="h-4 w-4 shrink-0 text-slate-400" />
            {supplier.phone}
          </p>
        )}
      </div>
      {supplier.notes && (
        <footer data-testid="supplier-notes" className="mt-3 border-t border-slate-100 pt-3">
          <p className="text-xs font-medium uppercase text-slate-400">Notes</p>
          <p className="line-clamp-2 text-sm text-slate-600">{supplier.notes}</p>
        </footer>
      )}
    </article>
  );
}
