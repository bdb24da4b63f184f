// Shown while the session or the company settings are being established.

import { Spinner } from '../ui/spinner';

export function LoadingScreen({ modeText }: { modeText: string }) {
  return (
    <div data-testid="loading-screen" className="flex min-h-screen flex-col items-center justify-center gap-3 bg-slate-50">
      <Spinner className="h-10 w-10" />
      {modeText && <p className="text-sm text-slate-500">{modeText}</p>}
    </div>
  );
}
