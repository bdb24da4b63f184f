// Test fixture: a backend REST endpoint as a fetch function, so a real
// supabase-js client can talk to it in-process. Each request is recorded
// and answered by the test's handler.

export interface RecordedRequest {
  method: string;
  path: string;
  search: URLSearchParams;
  headers: Record<string, string>;
  body: unknown;
}

export interface Reply {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
}

export type Handler = (request: RecordedRequest) => Reply | Promise<Reply>;

export function createFakeBackend(handler: Handler) {
  const requests: RecordedRequest[] = [];
  const fetchImpl: typeof fetch = async (input, init) => {
    const request = new Request(input, init);
    const url = new URL(request.url);
    const text = await request.text();
    const recorded: RecordedRequest = {
      method: request.method,
      path: url.pathname,
      search: url.searchParams,
      headers: Object.fromEntries(request.headers.entries()),
      body: text ? JSON.parse(text) : undefined,
    };
    requests.push(recorded);
    const reply = await handler(recorded);
    const status = reply.status ?? 200;
    const hasBody = reply.body !== undefined && status !== 204;
    return new Response(hasBody ? JSON.stringify(reply.body) : null, {
      status,
      headers: { 'content-type': 'application/json', ...reply.headers },
    });
  };
  return { fetch: fetchImpl, requests };
}

export const testSettings = {
  url: 'http://127.0.0.1:54321',
  anonKey: 'test-anon-key',
  adminEmail: '',
};

let clientCount = 0;

/** Client options that keep supabase-js from starting timers or sockets in tests. */
export function testClientOptions(fetchImpl: typeof fetch) {
  clientCount += 1;
  return {
    global: { fetch: fetchImpl },
    auth: {
      autoRefreshToken: false,
      persistSession: false,
      detectSessionInUrl: false,
      // One key per client: clients sharing one warn about each other.
      storageKey: `korval-test-${clientCount}`,
    },
  };
}
