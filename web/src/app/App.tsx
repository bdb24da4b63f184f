// The application root. For now it only shows the product name; routes,
// providers and the layout come with the application frame.

export function App() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-slate-50">
      <h1 className="text-3xl font-semibold text-slate-900">Korval</h1>
    </main>
  );
}
