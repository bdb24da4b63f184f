// Build and test configuration of the interface: React, Tailwind, output in
// dist/ (embedded by the desktop host, served by korval-server), Vitest.

import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// Tests run west of UTC, where reading a calendar date as UTC shows the day before.
process.env.TZ = 'America/New_York';

export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
  test: {
    // Pure logic runs in Node; files that need a window say so with @vitest-environment jsdom.
    environment: 'node',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
  },
});
