// @vitest-environment jsdom
// The desktop integration: dormant without a host object (or with its flag
// unset), the start-up notification once per start, menu command names in
// both shapes a host may send, and the web platform's notification fallback.

import { afterEach, describe, expect, it, vi } from 'vitest';
import { announceDesktopStartup, isDesktopHost, menuCommandName, showSystemNotification } from './desktop-host';

afterEach(() => {
  delete window.desktopAPI;
  vi.unstubAllGlobals();
});

describe('desktop host object', () => {
  it('is active only with the flag set to true', () => {
    expect(isDesktopHost()).toBe(false);
    window.desktopAPI = { isDesktopHost: 'yes' };
    expect(isDesktopHost()).toBe(false);
    window.desktopAPI = { isDesktopHost: true };
    expect(isDesktopHost()).toBe(true);
  });

  it('announces the start once, however often the layout is drawn', () => {
    const showNotification = vi.fn();
    window.desktopAPI = { isDesktopHost: true, showNotification, getName: () => 'Korval', getVersion: () => '1.0' };
    announceDesktopStartup();
    announceDesktopStartup();
    expect(showNotification).toHaveBeenCalledTimes(1);
    expect(showNotification).toHaveBeenCalledWith('Korval Desktop', 'Application lancée avec succès !');
  });

  it.each([
    ['menu:settings', 'menu:settings'],
    [{ sender: { eventNames: ['menu:new', 'other'] } }, 'menu:new'],
    [{ sender: {} }, null],
    [42, null],
  ])('reads the command name of %j', (argument, name) => {
    expect(menuCommandName(argument)).toBe(name);
  });
});

describe('system notifications without a host', () => {
  it.each([
    ['granted', 1],
    ['default', 0],
    ['denied', 0],
  ])('with permission %s shows %i platform notification(s)', (permission, count) => {
    const created: unknown[] = [];
    class FakeNotification {
      static permission = permission;
      constructor(title: string, options: { body: string }) {
        created.push([title, options.body]);
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
    showSystemNotification('Titre', 'Corps');
    expect(created).toHaveLength(count);
  });
});
