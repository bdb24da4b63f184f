// @vitest-environment jsdom
// A screen that fails while drawing is replaced by the error page with its
// message, or "Erreur inconnue" when the failure carries none.

import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';

afterEach(cleanup);

function Failing({ failure }: { failure: unknown }): never {
  throw failure;
}

it.each([
  [new Error('lecture impossible'), 'lecture impossible'],
  ['juste un texte', 'Erreur inconnue'],
])('shows the error page for %s', (failure, message) => {
  const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  render(
    <ErrorBoundary>
      <Failing failure={failure} />
    </ErrorBoundary>,
  );
  expect(screen.getByText('Oups, une erreur est survenue')).toBeTruthy();
  expect(screen.getByText(message)).toBeTruthy();
  expect(screen.getByRole('button', { name: "Rafraîchir l'application" })).toBeTruthy();
  // Web mode: no desktop hint and no close button.
  expect(screen.queryByRole('button', { name: "Fermer l'application" })).toBeNull();
  expect(consoleError).toHaveBeenCalled();
});
