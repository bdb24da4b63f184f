// Spinning indicators: the small one inside buttons and lists, and the one
// centred in a full-height area that stands in for a screen while it loads.

import { Loader2 } from 'lucide-react';
import { cn } from './cn';

export function Spinner({ className }: { className?: string }) {
  return <Loader2 data-slot="spinner" aria-label="Chargement" className={cn('h-5 w-5 animate-spin text-blue-600', className)} />;
}

export function CenteredSpinner({ className }: { className?: string }) {
  return (
    <div data-slot="centered-spinner" className={cn('flex h-full min-h-[50vh] w-full items-center justify-center', className)}>
      <Spinner className="h-8 w-8" />
    </div>
  );
}
