// @vitest-environment jsdom
// The bell against an in-process backend: it asks for the 10 newest
// notifications when opened, lowers the badge at once when one is marked
// read, and raises it back with an error notice when the write is refused.

import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { currentNotices } from '../app/notices/notice-store';
import { initBackendClient } from '../data/backend-client';
import { createFakeBackend, testSettings, type RecordedRequest } from '../data/testing/fake-backend';
import { NotificationsBell } from './NotificationsBell';

const rows = [
  { id: 'n2', title: 'Nouvelle commande', message: 'Commande reçue.', is_read: false, created_at: new Date().toISOString() },
  { id: 'n1', title: 'Stock faible', message: null, is_read: false, created_at: '2024-01-01T10:00:00Z' },
];

let refuseWrites = false;
let requests: RecordedRequest[] = [];

beforeEach(() => {
  const backend = createFakeBackend((request) => {
    if (request.method === 'GET') return { body: rows };
    if (refuseWrites) return { status: 500, body: { code: 'XX000', message: 'panne', details: null, hint: null } };
    return { status: 204 };
  });
  requests = backend.requests;
  vi.stubGlobal('fetch', backend.fetch);
  initBackendClient(testSettings);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  refuseWrites = false;
  currentNotices().forEach((notice) => notice.dismiss());
});

async function openBell() {
  render(<NotificationsBell />);
  expect(screen.queryByTestId('notifications-badge')).toBeNull();
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: 'Notifications' }));
  });
  await screen.findByText('Nouvelle commande');
  const read = requests.find((request) => request.method === 'GET');
  expect(read?.search.get('order')).toBe('created_at.desc');
  expect(read?.search.get('limit')).toBe('10');
}

const badge = () => screen.queryByTestId('notifications-badge')?.textContent;

it('marks a notification read at once and keeps it read when the write succeeds', async () => {
  await openBell();
  expect(badge()).toBe('2');
  await act(async () => {
    fireEvent.click(screen.getAllByRole('button', { name: 'Marquer comme lue' })[1]);
  });
  expect(badge()).toBe('1');
  const write = requests.find((request) => request.method === 'PATCH');
  expect(write?.body).toEqual({ is_read: true });
  expect(write?.search.get('id')).toBe('eq.n1');
});

it('puts the list back and says so when the write is refused', async () => {
  refuseWrites = true;
  await openBell();
  fireEvent.click(screen.getAllByRole('button', { name: 'Marquer comme lue' })[0]);
  expect(badge()).toBe('1');
  await waitFor(() => expect(badge()).toBe('2'));
  expect(currentNotices()[0]).toMatchObject({
    title: 'Erreur',
    description: 'Impossible de marquer la notification comme lue.',
    variant: 'destructive',
  });
});
