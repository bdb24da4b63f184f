// The single backend client of the interface: supabase-js created from the
// backend settings, with the offline-capable query layer laid over its table
// access. Created once at start-up, before anything renders.

import { createClient, type SupabaseClient, type SupabaseClientOptions } from '@supabase/supabase-js';
import type { BackendSettings } from './backend-settings';
import { installOfflineQueryLayer } from './install-offline-query-layer';

let currentClient: SupabaseClient | null = null;
let currentSettings: BackendSettings | null = null;

export function createBackendClient(
  settings: BackendSettings,
  options?: SupabaseClientOptions<'public'>,
): SupabaseClient {
  const client = createClient(settings.url, settings.anonKey, options);
  installOfflineQueryLayer(client);
  return client;
}

/** Creates the client every screen uses; called once by the start-up code. */
export function initBackendClient(settings: BackendSettings): SupabaseClient {
  currentClient = createBackendClient(settings);
  currentSettings = settings;
  return currentClient;
}

export function backendClient(): SupabaseClient {
  if (!currentClient) throw new Error('The backend client is used before start-up created it');
  return currentClient;
}

export function backendSettings(): BackendSettings {
  if (!currentSettings) throw new Error('The backend settings are read before start-up loaded them');
  return currentSettings;
}
