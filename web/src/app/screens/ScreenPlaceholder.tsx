// Stands in for a screen that is not built yet, under its menu label.

import { Construction } from 'lucide-react';

export function ScreenPlaceholder({ title }: { title: string }) {
  return (
    <section data-testid="screen-placeholder" className="flex min-h-[50vh] flex-col items-center justify-center gap-3 text-center">
      <Construction className="h-10 w-10 text-slate-400" />
      <h2 className="text-xl font-semibold text-slate-800">{title}</h2>
      <p className="text-sm text-slate-500">Cet écran sera bientôt disponible.</p>
    </section>
  );
}
