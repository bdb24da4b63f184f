// The inventory's search: the ILIKE pattern that finds a typed fragment
// anywhere in a product name, whatever its case. The user's own "%", "_"
// and "\" are escaped so that they match themselves.

/** The pattern for a search text, or null when there is nothing to search. */
export function productNamePattern(search: string): string | null {
  const fragment = search.trim();
  if (fragment === '') return null;
  return `%${fragment.replace(/[\\%_]/g, (character) => `\\${character}`)}%`;
}
