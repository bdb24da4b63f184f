// @vitest-environment jsdom
// A screen opened by a quick action acts on it once: after going back and
// forward again the action does not run a second time.

import { act, cleanup, render } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { createMemoryRouter, RouterProvider } from 'react-router-dom';
import { useQuickAction, type QuickActionState } from './quick-actions';

afterEach(cleanup);

it('runs the action once and drops it from the history entry', async () => {
  const seen: QuickActionState[] = [];
  function SalesScreen() {
    useQuickAction((action) => seen.push(action));
    return <p>ventes</p>;
  }
  const router = createMemoryRouter(
    [
      { path: '/', element: <p>accueil</p> },
      { path: '/sales', element: <SalesScreen /> },
    ],
    { initialEntries: ['/'] },
  );
  render(<RouterProvider router={router} />);

  await act(() => router.navigate('/sales', { state: { quickAction: 'new_client', triggeredAt: 42 } }));
  expect(seen).toEqual([{ quickAction: 'new_client', triggeredAt: 42 }]);
  expect(router.state.location.state).toBeNull();

  await act(() => router.navigate(-1));
  await act(() => router.navigate(1));
  expect(router.state.location.pathname).toBe('/sales');
  expect(seen).toHaveLength(1);
});
