// A verifier of the last online sign-in's password, kept in the desktop local
// store so the same user can sign in again without a network. Only a salted
// PBKDF2-SHA-256 hash with a high iteration count is kept, never the password.

export interface PasswordVerifier {
  algorithm: 'PBKDF2-SHA-256';
  iterations: number;
  salt: string;
  hash: string;
}

const defaultIterations = 310_000;

function toBase64(bytes: Uint8Array): string {
  return btoa(String.fromCharCode(...bytes));
}

function fromBase64(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (char) => char.charCodeAt(0));
}

async function derive(password: string, salt: Uint8Array, iterations: number): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: salt as BufferSource, iterations }, key, 256);
  return new Uint8Array(bits);
}

/** True where the page may use Web Crypto (secure contexts only). */
export function canMakeVerifier(): boolean {
  return typeof crypto !== 'undefined' && typeof crypto.subtle !== 'undefined';
}

export async function makePasswordVerifier(password: string, iterations = defaultIterations): Promise<PasswordVerifier> {
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const hash = await derive(password, salt, iterations);
  return { algorithm: 'PBKDF2-SHA-256', iterations, salt: toBase64(salt), hash: toBase64(hash) };
}

function isVerifier(value: unknown): value is PasswordVerifier {
  if (typeof value !== 'object' || value === null) return false;
  const fields = value as Record<string, unknown>;
  return (
    fields.algorithm === 'PBKDF2-SHA-256' &&
    typeof fields.iterations === 'number' &&
    fields.iterations > 0 &&
    typeof fields.salt === 'string' &&
    typeof fields.hash === 'string'
  );
}

/** Whether the password matches the verifier; anything malformed does not. */
export async function checkPassword(password: string, verifier: unknown): Promise<boolean> {
  if (!isVerifier(verifier) || !canMakeVerifier()) return false;
  try {
    const expected = fromBase64(verifier.hash);
    const actual = await derive(password, fromBase64(verifier.salt), verifier.iterations);
    if (expected.length !== actual.length) return false;
    // Compare every byte so the time taken says nothing about where they differ.
    let difference = 0;
    for (let index = 0; index < actual.length; index += 1) difference |= actual[index] ^ expected[index];
    return difference === 0;
  } catch {
    return false;
  }
}
