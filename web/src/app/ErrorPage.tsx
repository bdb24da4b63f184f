// The page that replaces the interface when a screen failed: the message, a
// reload button, and the technical details for support.

import { AlertTriangle } from 'lucide-react';
import { Button } from '../ui/button';
import { isDesktopMode } from './desktop/desktop-host';

function errorMessage(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : 'Erreur inconnue';
}

export function ErrorPage({ error, componentStack }: { error: unknown; componentStack: string }) {
  const desktop = isDesktopMode();
  return (
    <main role="alert" className="flex min-h-screen items-center justify-center bg-red-50 p-6">
      <div className="w-full max-w-xl rounded-lg border border-red-200 bg-white p-6 shadow-sm">
        <div className="mb-4 flex items-center gap-3">
          <AlertTriangle className="h-8 w-8 text-red-600" />
          <h1 className="text-xl font-semibold text-slate-900">Oups, une erreur est survenue</h1>
        </div>
        <p className="text-slate-700">L'application a rencontré un problème et n'a pas pu continuer.</p>
        <div className="mt-4 rounded bg-red-50 p-3 text-sm">
          <p className="font-medium text-red-800">Message d'erreur :</p>
          <p className="mt-1 break-words text-red-700">{errorMessage(error)}</p>
        </div>
        {desktop && (
          <p className="mt-4 text-sm text-slate-600">
            💡 Mode Desktop détecté. Vérifiez que vous avez une connexion Internet pour la première utilisation.
          </p>
        )}
        <div className="mt-6 flex gap-2">
          <Button onClick={() => window.location.reload()}>Rafraîchir l'application</Button>
          {desktop && (
            <Button variant="outline" onClick={() => window.close()}>
              Fermer l'application
            </Button>
          )}
        </div>
        <details className="mt-6 text-sm text-slate-600">
          <summary className="cursor-pointer font-medium">Détails techniques</summary>
          <pre className="mt-2 max-h-64 overflow-auto whitespace-pre-wrap rounded bg-slate-100 p-3 text-xs">
            {String(error)}
            {componentStack}
          </pre>
        </details>
      </div>
    </main>
  );
}
