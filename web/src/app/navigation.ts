// The side menu's entries and the module names of the page title and header.

export interface MenuEntry {
  path: string;
  label: string;
}

export const navigationEntries: readonly MenuEntry[] = [
  { path: '/', label: 'Tableau de bord' },
  { path: '/quick-sale', label: 'Vente Rapide' },
  { path: '/sales', label: 'Gestion des ventes' },
  { path: '/credit-sales', label: 'Ventes à crédit' },
  { path: '/inventory', label: "Gestion d'inventaire" },
  { path: '/purchase-orders', label: 'Commandes Fournisseurs' },
  { path: '/expenses', label: 'Gestion des charges' },
  { path: '/billing', label: 'Facturation avancée' },
  { path: '/suppliers', label: 'Gestion des fournisseurs' },
  { path: '/reports', label: 'Comptabilité' },
];

export const administrationEntries: readonly MenuEntry[] = [
  { path: '/super-admin', label: 'Dashboard Admin' },
  { path: '/super-admin/users', label: 'Gestion Utilisateurs' },
  { path: '/super-admin/register-user', label: 'Inscrire Utilisateur' },
  { path: '/super-admin/distributors', label: 'Distributeurs' },
];

const moduleNames: readonly (readonly [prefix: string, name: string])[] = [
  ['/sales', 'Gestion des ventes'],
  ['/credit-sales', 'Ventes à crédit'],
  ['/inventory', "Gestion d'inventaire"],
  ['/purchase-orders', 'Commandes Fournisseurs'],
  ['/expenses', 'Gestion des charges'],
  ['/billing', 'Facturation avancée'],
  ['/suppliers', 'Gestion des fournisseurs'],
  ['/reports', 'Comptabilité'],
  ['/super-admin', 'Dashboard Admin'],
  ['/super-admin/users', 'Gestion Utilisateurs'],
  ['/super-admin/distributors', 'Gestion Distributeurs'],
];

export const defaultModuleName = 'Tableau de bord';

/** The name of the longest module prefix the path begins with; the dashboard's otherwise. */
export function moduleName(pathname: string): string {
  let best: readonly [string, string] | null = null;
  for (const entry of moduleNames) {
    if (pathname.startsWith(entry[0]) && (!best || entry[0].length > best[0].length)) best = entry;
  }
  return best ? best[1] : defaultModuleName;
}

export function pageTitle(pathname: string, companyName: string | null | undefined): string {
  return `${moduleName(pathname)} - ${companyName || 'Korval'}`;
}

/** "/" only on "/"; any other entry on its own path and every path below it. */
export function isEntryActive(entryPath: string, pathname: string): boolean {
  if (entryPath === '/') return pathname === '/';
  return pathname === entryPath || pathname.startsWith(entryPath);
}
