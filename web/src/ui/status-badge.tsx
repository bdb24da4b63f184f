// Coloured badges for the French status words stored on sales, purchase
// orders, their payments and documents. An unknown status gets a neutral look.

import { cn } from './cn';

const tone = {
  success: 'bg-green-100 text-green-800',
  warning: 'bg-yellow-100 text-yellow-800',
  info: 'bg-blue-100 text-blue-800',
  danger: 'bg-red-100 text-red-800',
  neutral: 'bg-slate-100 text-slate-700',
} as const;

const statusTones: Record<string, keyof typeof tone> = {
  // Sales
  'Payée': 'success',
  'En attente': 'warning',
  'Partiel': 'info',
  'Annulée': 'danger',
  // Purchase orders and their payment
  'Commandé': 'info',
  'Partiellement Reçu': 'warning',
  'Reçu': 'success',
  'Annulé': 'danger',
  'Non Payé': 'danger',
  'Payé': 'success',
  // Documents
  'Envoyé': 'info',
  'Brouillon': 'neutral',
};

export function statusTone(status: string | null | undefined): keyof typeof tone {
  return (status && statusTones[status]) || 'neutral';
}

export function StatusBadge({ status, className }: { status: string | null | undefined; className?: string }) {
  return (
    <span
      data-slot="status-badge"
      className={cn('inline-flex rounded-full px-2.5 py-0.5 text-xs font-semibold', tone[statusTone(status)], className)}
    >
      {status ?? '—'}
    </span>
  );
}
