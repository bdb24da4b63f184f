// Types of the build-time settings that Vite inlines from VITE_* variables.
/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_KORVAL_URL?: string;
  readonly VITE_KORVAL_ANON_KEY?: string;
  readonly VITE_KORVAL_ADMIN_EMAIL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
