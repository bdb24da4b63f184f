// The quick-action dispatcher: each action reaches its screen with the
// action in the navigation state; the rest become notices.

import { afterEach, describe, expect, it, vi } from 'vitest';
import { dispatchQuickAction, readQuickAction } from './quick-actions';
import { currentNotices } from './notices/notice-store';

afterEach(() => currentNotices().forEach((notice) => notice.dismiss()));

describe('dispatchQuickAction', () => {
  it.each([
    ['new_sale', '/sales'],
    ['new_client', '/sales'],
    ['new_product', '/inventory'],
    ['new_supplier', '/suppliers'],
    ['new_invoice', '/billing'],
    ['monthly_report', '/reports'],
  ])('%s opens %s with the action', (action, path) => {
    const navigate = vi.fn();
    dispatchQuickAction(action, navigate, () => 1234);
    expect(navigate).toHaveBeenCalledWith(path, { state: { quickAction: action, triggeredAt: 1234 } });
  });

  it('opens the inventory without state for view-all-products', () => {
    const navigate = vi.fn();
    dispatchQuickAction('view-all-products', navigate);
    expect(navigate).toHaveBeenCalledWith('/inventory');
  });

  it.each([
    ['view_sale_8f2c', 'Visualisation non disponible'],
    ['edit_sale_8f2c', 'Edition non disponible'],
    ['filter_sales', 'Filtres bientôt disponibles'],
    ['toString', 'Action non prise en charge'],
    ['inconnue', 'Action non prise en charge'],
  ])('%s stays on the page with the notice %s', (action, title) => {
    const navigate = vi.fn();
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    dispatchQuickAction(action, navigate);
    expect(navigate).not.toHaveBeenCalled();
    expect(currentNotices()[0]).toMatchObject({ title });
    expect(currentNotices()[0].variant).toBeUndefined();
  });

  it('reads back only known actions from a navigation state', () => {
    expect(readQuickAction({ quickAction: 'new_sale', triggeredAt: 5 })).toEqual({ quickAction: 'new_sale', triggeredAt: 5 });
    expect(readQuickAction({ quickAction: 'constructor' })).toBeNull();
    expect(readQuickAction(null)).toBeNull();
  });
});
