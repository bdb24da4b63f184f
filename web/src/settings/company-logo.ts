// Company logos in the public storage bucket "company-logos": one file per
// upload at "<user id>/<time in ms>_<file name>", never removed.

import type { SupabaseClient } from '@supabase/supabase-js';

export const logoBucket = 'company-logos';

/**
 * The file's own name made safe for a storage path: the storage client puts
 * the path into the address unencoded, so separators, "..", "?" or "#" in a
 * name would change where the file goes or break the request.
 */
export function safeFileName(name: string): string {
  const base = name.split(/[\\/]/).pop() ?? '';
  const cleaned = base
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9._-]+/g, '_')
    .replace(/^\.+/, '');
  return cleaned === '' ? 'logo' : cleaned;
}

export function logoPath(userId: string, fileName: string, now: number = Date.now()): string {
  return `${userId}/${now}_${safeFileName(fileName)}`;
}

/** Uploads the logo and answers its public address, or null when the upload failed. */
export async function uploadCompanyLogo(client: SupabaseClient, userId: string, file: File): Promise<string | null> {
  const path = logoPath(userId, file.name);
  const { error } = await client.storage.from(logoBucket).upload(path, file, {
    upsert: true,
    cacheControl: '3600',
    contentType: file.type || undefined,
  });
  if (error) {
    console.error('Logo upload failed:', error);
    return null;
  }
  return client.storage.from(logoBucket).getPublicUrl(path).data.publicUrl;
}
