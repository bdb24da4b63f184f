// Start-up: load the backend settings (build defaults, overridden by the
// origin's korval-config.json), create the backend client, then draw the
// interface into #root. The client must exist before anything renders.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { ConfigurationError } from './app/ConfigurationError';
import { initBackendClient } from './data/backend-client';
import { loadBackendSettings, missingSettings } from './data/backend-settings';
import './index.css';

async function start(): Promise<void> {
  const rootElement = document.getElementById('root');
  if (!rootElement) throw new Error('The index page has no #root element');
  const root = createRoot(rootElement);

  const settings = await loadBackendSettings();
  const missing = missingSettings(settings);
  let content = <ConfigurationError missing={missing} />;
  if (missing.length === 0) {
    try {
      initBackendClient(settings);
      content = <App />;
    } catch (error) {
      console.error('Backend client could not be created:', error);
      content = <ConfigurationError missing={[]} />;
    }
  }
  root.render(<StrictMode>{content}</StrictMode>);
}

void start();
