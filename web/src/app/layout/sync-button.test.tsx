// @vitest-environment jsdom
// The synchronisation button: one press announces the refresh, a second press
// within the 2 s pause does nothing, then the closing notice replaces the
// first and the page reloads once.

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { currentNotices } from '../notices/notice-store';
import { SyncButton } from './SyncButton';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  currentNotices().forEach((notice) => notice.dismiss());
});

it('announces, waits 2 s, reports and reloads once', () => {
  vi.useFakeTimers();
  const reload = vi.fn();
  render(<SyncButton reload={reload} />);
  const button = screen.getByRole('button', { name: 'Synchroniser' });

  fireEvent.click(button);
  fireEvent.click(button);
  expect(button.hasAttribute('disabled')).toBe(true);
  expect(currentNotices().map((notice) => notice.title)).toEqual(['🔄 Synchronisation en cours...']);

  act(() => vi.advanceTimersByTime(1999));
  expect(reload).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(1));
  expect(currentNotices().map((notice) => notice.title)).toEqual(['✅ Synchronisation terminée !']);
  expect(reload).toHaveBeenCalledTimes(1);
  expect(button.hasAttribute('disabled')).toBe(false);
});
