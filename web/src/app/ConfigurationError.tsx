// Shown instead of the application when the backend settings are missing or
// unusable, so that a misconfigured install says so instead of a blank page.

interface ConfigurationErrorProps {
  /** Names of the missing settings (url, anonKey). */
  missing: string[];
}

export function ConfigurationError({ missing }: ConfigurationErrorProps) {
  return (
    <main className="flex min-h-screen items-center justify-center bg-slate-50 p-6">
      <div className="max-w-md rounded-lg border border-red-200 bg-white p-6 text-center shadow-sm">
        <h1 className="mb-2 text-xl font-semibold text-red-700">Korval</h1>
        <p className="text-slate-700">
          La connexion au serveur n'est pas configurée correctement.
          {missing.length > 0 && <> Paramètres manquants : {missing.join(', ')}.</>}
        </p>
      </div>
    </main>
  );
}
