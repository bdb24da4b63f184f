// @vitest-environment jsdom
// The notice service as the notice area sees it: one notice at a time, gone
// five seconds after the last change, and updates to a replaced notice lost.

import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentNotices, toast } from './notice-store';
import { NoticeArea } from './NoticeArea';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  act(() => currentNotices().forEach((notice) => notice.dismiss()));
  cleanup();
  vi.useRealTimers();
});

/** Titles of the notices drawn on screen (the live region's copy aside). */
function shownTitles(): string[] {
  return [...document.querySelectorAll('[data-slot="notice"] .font-semibold')].map((title) => title.textContent ?? '');
}

describe('notices', () => {
  it('shows only the newest notice and removes it 5 s after it was added', () => {
    render(<NoticeArea />);
    act(() => {
      toast({ title: 'Premier' });
    });
    act(() => vi.advanceTimersByTime(3000));
    act(() => {
      toast({ title: 'Second', variant: 'destructive' });
    });
    expect(shownTitles()).toEqual(['Second']);

    // The first notice's timer must not cut the second one short.
    act(() => vi.advanceTimersByTime(4000));
    expect(shownTitles()).toEqual(['Second']);
    act(() => vi.advanceTimersByTime(1000));
    expect(shownTitles()).toEqual([]);
  });

  it('draws failures in the destructive look', () => {
    const { container } = render(<NoticeArea />);
    act(() => {
      toast({ title: 'Erreur', description: 'Échec', variant: 'destructive' });
    });
    const notice = container.ownerDocument.querySelector('[data-slot="notice"]');
    expect(shownTitles()).toEqual(['Erreur']);
    expect(notice?.getAttribute('data-variant')).toBe('destructive');
    expect(notice?.className).toContain('bg-red-600');
  });

  it('updates a notice in place, and ignores updates once it was replaced', () => {
    render(<NoticeArea />);
    const first = toast({ title: 'Avant' });
    act(() => first.update({ title: 'Après' }));
    expect(shownTitles()).toEqual(['Après']);
    act(() => {
      toast({ title: 'Remplaçant' });
    });
    act(() => first.update({ title: 'Revenant' }));
        expect(shownTitles()).toEqual(['Remplaçant']);
    act(() => {
      toast({ title: 'Infini', duration: Number.POSITIVE_INFINITY });
    });
    act(() => vi.advanceTimersByTime(60_000));
    expect(shownTitles()).toEqual(['Infini']);
  });
});
