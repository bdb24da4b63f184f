// One page of a list read with an exact count: the page, its rows, the page
// count and a loading flag, with a reload for after a save or a delete.
// Only the latest read is shown, so a slow answer never replaces a newer one.

import { useCallback, useEffect, useRef, useState } from 'react';
import { pageCount, pageRange } from '../../ui/pager';

export interface PageRead<T> {
  rows: T[] | null;
  count: number | null;
  error: unknown;
}

export type PageReader<T> = (range: { from: number; to: number }) => PromiseLike<PageRead<T>>;

interface PagedList<T> {
  page: number;
  setPage(page: number): void;
  totalPages: number;
  rows: T[];
  loading: boolean;
  reload(): void;
}

/**
 * Reads page `page` with `readPage` whenever the page, `readPage` itself or a
 * reload asks for it; a new `readPage` starts at page 1. `onError` hears of a
 * failed read, and the list is then empty.
 */
export function usePagedList<T>(readPage: PageReader<T>, pageSize: number, onError: () => void): PagedList<T> {
  const [page, setPage] = useState(1);
  const [rows, setRows] = useState<T[]>([]);
  const [totalPages, setTotalPages] = useState(0);
  const [loading, setLoading] = useState(true);
  const [reloads, setReloads] = useState(0);
  const latestRead = useRef(0);
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;

  const lastReader = useRef(readPage);

  useEffect(() => {
    // A new reader (another search) starts again from the first page.
    if (lastReader.current !== readPage) {
      lastReader.current = readPage;
      if (page !== 1) {
        setPage(1);
        return;
      }
    }
    const readId = ++latestRead.current;
    setLoading(true);
    void (async () => {
      const { rows: read, count, error } = await readPage(pageRange(page, pageSize));
      if (readId !== latestRead.current) return;
      if (error) {
        onErrorRef.current();
        setRows([]);
        setTotalPages(0);
        setLoading(false);
        return;
      }
      const pages = pageCount(count, pageSize);
      // A delete can empty the last page: show the page before it instead.
      if ((read ?? []).length === 0 && page > 1 && pages > 0 && page > pages) {
        setPage(pages);
        return;
      }
      setRows(read ?? []);
      setTotalPages(pages);
      setLoading(false);
    })();
  }, [readPage, page, pageSize, reloads]);

  const reload = useCallback(() => setReloads((count) => count + 1), []);
  return { page, setPage, totalPages, rows, loading, reload };
}
