// Start-up: load the backend settings (build defaults, overridden by the
// origin's korval-config.json), create the backend client with its query
// layer, connect a desktop host's bridge when there is one, then draw the
// interface into #root. The client must exist before anything renders.

import { StrictMode, type ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import { AppShell } from './app/AppShell';
import { ConfigurationError } from './app/ConfigurationError';
import { isDesktopMode } from './app/desktop/desktop-host';
import { initBackendClient } from './data/backend-client';
import { loadBackendSettings, missingSettings } from './data/backend-settings';
import './index.css';

async function connectDesktopBridge(): Promise<void> {
  if (!isDesktopMode()) return;
  try {
    const { connectInvokeBridge } = await import('./app/desktop/invoke-bridge-client');
    connectInvokeBridge();
  } catch (error) {
    console.error('Desktop bridge could not be loaded:', error);
  }
}

async function start(): Promise<void> {
  const rootElement = document.getElementById('root');
  if (!rootElement) throw new Error('The index page has no #root element');
  const root = createRoot(rootElement);

  const settings = await loadBackendSettings();
  const missing = missingSettings(settings);
  let content: ReactElement = <ConfigurationError missing={missing} />;
  if (missing.length === 0) {
    try {
      const client = initBackendClient(settings);
      await connectDesktopBridge();
      content = <AppShell client={client} adminEmail={settings.adminEmail} />;
    } catch (error) {
      console.error('Backend client could not be created:', error);
      content = <ConfigurationError missing={[]} />;
    }
  }
  root.render(<StrictMode>{content}</StrictMode>);
}

void start();
