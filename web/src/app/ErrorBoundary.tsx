// Catches a screen that fails while drawing and replaces the whole window
// with the error page until the page is reloaded.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { ErrorPage } from './ErrorPage';

interface ErrorBoundaryState {
  error: unknown;
  componentStack: string;
  failed: boolean;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { error: null, componentStack: '', failed: false };

  static getDerivedStateFromError(error: unknown): Partial<ErrorBoundaryState> {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('Interface error:', error, info.componentStack);
    this.setState({ componentStack: info.componentStack ?? '' });
  }

  override render() {
    if (this.state.failed) return <ErrorPage error={this.state.error} componentStack={this.state.componentStack} />;
    return this.props.children;
  }
}
