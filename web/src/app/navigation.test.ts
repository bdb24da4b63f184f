// Module names, page titles and menu highlighting for the paths users visit.

import { describe, expect, it } from 'vitest';
import { isEntryActive, moduleName, pageTitle } from './navigation';

describe('module names', () => {
  it.each([
    ['/super-admin/users', 'Gestion Utilisateurs'],
    ['/super-admin/register-user', 'Dashboard Admin'],
    ['/super-admin/distributors', 'Gestion Distributeurs'],
    ['/quick-sale', 'Tableau de bord'],
    ['/', 'Tableau de bord'],
    ['/credit-sales', 'Ventes à crédit'],
    ['/sales', 'Gestion des ventes'],
    ['/purchase-orders', 'Commandes Fournisseurs'],
  ])('%s is %s', (path, name) => {
    expect(moduleName(path)).toBe(name);
  });

  it('ends the title with the company name, or Korval without one', () => {
    expect(pageTitle('/inventory', 'Boutique Awa')).toBe("Gestion d'inventaire - Boutique Awa");
    expect(pageTitle('/inventory', '')).toBe("Gestion d'inventaire - Korval");
  });
});

describe('menu highlighting', () => {
  it.each([
    ['/', '/', true],
    ['/', '/sales', false],
    ['/sales', '/sales', true],
    ['/super-admin', '/super-admin/users', true],
    ['/super-admin/users', '/super-admin/users', true],
    ['/super-admin/users', '/super-admin', false],
  ])('entry %s on %s: %s', (entry, path, active) => {
    expect(isEntryActive(entry, path)).toBe(active);
  });
});
