// Where the backend is: URL, anonymous key and administrator e-mail. The build
// gives defaults (VITE_KORVAL_*); a korval-config.json served by the page's own
// origin overrides them at start-up, so one build serves any server.

export interface BackendSettings {
  url: string;
  anonKey: string;
  adminEmail: string;
}

export const runtimeConfigPath = '/korval-config.json';
const runtimeConfigTimeoutMs = 2000;

export function buildTimeSettings(): BackendSettings {
  return normaliseSettings({
    url: import.meta.env.VITE_KORVAL_URL ?? '',
    anonKey: import.meta.env.VITE_KORVAL_ANON_KEY ?? '',
    adminEmail: import.meta.env.VITE_KORVAL_ADMIN_EMAIL ?? '',
  });
}

function normaliseSettings(settings: BackendSettings): BackendSettings {
  return {
    url: settings.url.trim(),
    anonKey: settings.anonKey.trim(),
    // Compared with signed-in e-mails in lower case.
    adminEmail: settings.adminEmail.trim().toLowerCase(),
  };
}

/** Each field of the run-time file that is non-empty text replaces the build's. */
export function mergeRuntimeConfig(base: BackendSettings, config: unknown): BackendSettings {
  if (typeof config !== 'object' || config === null || Array.isArray(config)) return base;
  const fields = config as Record<string, unknown>;
  const pick = (key: keyof BackendSettings): string => {
    const value = fields[key];
    return typeof value === 'string' && value.trim() !== '' ? value : base[key];
  };
  return normaliseSettings({ url: pick('url'), anonKey: pick('anonKey'), adminEmail: pick('adminEmail') });
}

/**
 * The build's settings, overridden by the page origin's korval-config.json
 * when it serves one. A missing, slow or malformed file keeps the build's.
 */
export async function loadBackendSettings(
  fetchImpl: typeof fetch = fetch,
  base: BackendSettings = buildTimeSettings(),
  timeoutMs = runtimeConfigTimeoutMs,
): Promise<BackendSettings> {
  try {
    const response = await fetchImpl(runtimeConfigPath, {
      cache: 'no-store',
      signal: AbortSignal.timeout(timeoutMs),
    });
    if (!response.ok) return base;
    // A server that answers unknown paths with the index page gives no JSON.
    return mergeRuntimeConfig(base, JSON.parse(await response.text()));
  } catch {
    return base;
  }
}

/** What is missing for a usable backend client, in the settings' own names. */
export function missingSettings(settings: BackendSettings): string[] {
  const missing: string[] = [];
  if (!settings.url) missing.push('url');
  if (!settings.anonKey) missing.push('anonKey');
  return missing;
}
