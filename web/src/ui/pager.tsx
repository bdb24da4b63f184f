// The paging control under every paged list, and the row range a list asks
// the backend for. Hidden when everything fits on one page.

import { Button } from './button';

/** Zero-based inclusive row range of a one-based page, as `.range(from, to)` takes it. */
export function pageRange(page: number, pageSize: number): { from: number; to: number } {
  const from = (Math.max(1, page) - 1) * pageSize;
  return { from, to: from + pageSize - 1 };
}

/** Number of pages for an exact row count; 0 rows give 0 pages. */
export function pageCount(rowCount: number | null | undefined, pageSize: number): number {
  if (!rowCount || rowCount < 0 || pageSize <= 0) return 0;
  return Math.ceil(rowCount / pageSize);
}

interface PagerProps {
  page: number;
  totalPages: number;
  onPageChange(page: number): void;
}

export function Pager({ page, totalPages, onPageChange }: PagerProps) {
  if (totalPages <= 1) return null;
  return (
    <nav data-slot="pager" className="mt-4 flex items-center justify-center gap-3">
      <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => onPageChange(page - 1)}>
        Précédent
      </Button>
      <span className="text-sm text-slate-600">
        Page {page} sur {totalPages}
      </span>
      <Button variant="outline" size="sm" disabled={page >= totalPages} onClick={() => onPageChange(page + 1)}>
        Suivant
      </Button>
    </nav>
  );
}
