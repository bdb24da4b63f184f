// Logo paths: the user's id and the upload time first, and a file name that
// cannot leave the user's folder or break the storage address.

import { describe, expect, it } from 'vitest';
import { logoPath, safeFileName } from './company-logo';

describe('logo paths', () => {
  it('starts with the user id and the time in milliseconds', () => {
    expect(logoPath('u-1', 'logo.png', 1700000000123)).toBe('u-1/1700000000123_logo.png');
  });

  it.each([
    ['../../autre/logo.png', 'logo.png'],
    ['C:\\Users\\moi\\logo.svg', 'logo.svg'],
    ['Mon logo été #1?.jpg', 'Mon_logo_ete_1_.jpg'],
    ['..', 'logo'],
    ['', 'logo'],
  ])('makes %j safe', (name, expected) => {
    expect(safeFileName(name)).toBe(expected);
  });
});
