// Joins class names and lets a later Tailwind class win over an earlier one
// of the same kind, so components can take a className that overrides theirs.

import { clsx, type ClassValue } from 'clsx';
import { twMerge } from 'tailwind-merge';

export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
