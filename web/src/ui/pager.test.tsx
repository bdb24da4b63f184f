// @vitest-environment jsdom
// Paging: the zero-based inclusive row range a list asks for, the page count
// of an exact row count, and a control hidden when one page holds everything.

import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Pager, pageCount, pageRange } from './pager';

afterEach(cleanup);

describe('paging', () => {
  it.each([
    [1, 10, { from: 0, to: 9 }],
    [3, 12, { from: 24, to: 35 }],
    [0, 8, { from: 0, to: 7 }],
  ])('page %i of size %i reads rows %j', (page, size, range) => {
    expect(pageRange(page, size)).toEqual(range);
  });

  it.each([
    [0, 10, 0],
    [null, 10, 0],
    [10, 10, 1],
    [11, 10, 2],
  ])('%s rows by %i make %i pages', (rows, size, pages) => {
    expect(pageCount(rows, size)).toBe(pages);
  });

  it('is hidden with one page and moves between pages otherwise', () => {
    const { container } = render(<Pager page={1} totalPages={1} onPageChange={() => undefined} />);
    expect(container.innerHTML).toBe('');
    const onPageChange = vi.fn();
    render(<Pager page={2} totalPages={3} onPageChange={onPageChange} />);
    expect(screen.getByText('Page 2 sur 3')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Suivant' }));
    fireEvent.click(screen.getByRole('button', { name: 'Précédent' }));
    expect(onPageChange.mock.calls).toEqual([[3], [1]]);
  });
});
