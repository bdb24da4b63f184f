// Runs inside the real host: checks the bridge, the policy, the asset fall-back, the
// six commands, links, a printed pop-up and a download, then reports to the host.
const results = [];
const check = (name, ok, detail = '') => results.push({ name, ok: Boolean(ok), detail: String(detail) });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const bridge = window.__KORVAL_INTERNALS__;
const invoke = (cmd, args) => bridge.invoke(cmd, args);
const rejection = (promise) => promise.then((value) => `resolved ${JSON.stringify(value)}`, (error) => error.message);

const violations = [];
document.addEventListener('securitypolicyviolation', (event) => violations.push(event));

async function checkPolicy() {
  check('an inline script with its hash runs', window.hashedInlineRan === true);
  const injected = document.createElement('script');
  injected.textContent = 'window.unnoncedRan = true;';
  document.head.appendChild(injected);
  const outside = await fetch('https://example.com/').then(() => 'fetched', () => 'blocked');
  await sleep(100);
  check('an inline script without the nonce is blocked', window.unnoncedRan === undefined);
  check('the violation is reported', violations.some((v) => v.effectiveDirective === 'script-src-elem' || v.violatedDirective.startsWith('script-src')));
  check('a fetch to another origin is blocked', outside === 'blocked' && violations.some((v) => v.effectiveDirective === 'connect-src'));
  check('eval stays allowed', eval('20 + 22') === 42);
  check('the page is a secure context', window.isSecureContext === true);
}

async function checkAssets() {
  const route = await fetch('/sales/new?tab=1');
  const routeText = await route.text();
  check('an unknown path falls back to the index page', route.ok && routeText.includes('page d\'essai de l\'hôte'));
  check('the fall-back is typed text/html', (route.headers.get('content-type') || '').startsWith('text/html'),
    route.headers.get('content-type'));
  const policy = route.headers.get('content-security-policy') || '';
  check('the fall-back carries the policy', policy.startsWith("default-src 'self' http://127.0.0.1:9; script-src"), policy);
  const script = await fetch('/checks.js');
  check('scripts are typed text/javascript', script.headers.get('content-type') === 'text/javascript',
    script.headers.get('content-type'));
  check('scripts carry no policy header', script.headers.get('content-security-policy') === null);
  const config = await fetch('/korval-config.json').then((r) => r.json());
  check('korval-config.json names the configured backend',
    config.url === 'http://127.0.0.1:9' && config.anonKey === 'e2e-key' && config.adminEmail === 'admin@korval.test',
    JSON.stringify(config));
}

async function checkCommands() {
  check('the bridge object exists', typeof bridge?.invoke === 'function');
  check('no desktop-mode globals are defined', window.desktopAPI === undefined && window.__KORVAL__ === undefined);
  check('is_offline_mode starts false', (await invoke('is_offline_mode')) === false);
  check('set_offline_mode answers null', (await invoke('set_offline_mode', { offline: true })) === null);
  check('is_offline_mode then answers true', (await invoke('is_offline_mode')) === true);
  const operation = { id: 'op-1', table_name: 'sales', operation: 'insert', payload: { total: 1500 }, timestamp: 1700000000000 };
  check('enqueue_sync_operation (object) answers null', (await invoke('enqueue_sync_operation', { operation })) === null);
  check('enqueue_sync_operation (array) answers null',
    (await invoke('enqueue_sync_operation', { operation: ['op-2', 'sales', 'delete', null, 5] })) === null);
  const pending = await invoke('get_pending_operations');
  check('get_pending_operations answers []', Array.isArray(pending) && pending.length === 0);
  check('mark_operation_processed answers null', (await invoke('mark_operation_processed', { id: 'op-1' })) === null);
  check('trigger_sync answers null', (await invoke('trigger_sync')) === null);
  const missing = await rejection(invoke('set_offline_mode', {}));
  check('a missing argument is rejected with its text',
    missing === 'invalid args `offline` for command `set_offline_mode`: command set_offline_mode missing required key offline', missing);
  const { timestamp, ...withoutTimestamp } = operation;
  const noTimestamp = await rejection(invoke('enqueue_sync_operation', { operation: withoutTimestamp }));
  check('a missing field is rejected with its text',
    noTimestamp === 'invalid args `operation` for command `enqueue_sync_operation`: missing field `timestamp`', noTimestamp);
  const fraction = await rejection(invoke('enqueue_sync_operation', { operation: { ...operation, timestamp: 1.5 } }));
  check('a fractional timestamp is an invalid type', fraction.includes(': invalid type: floating point `1.5`'), fraction);
  const unknown = await rejection(invoke('no_such_command'));
  check('an unknown command is rejected', unknown === 'command no_such_command not found', unknown);
  const many = await Promise.all(Array.from({ length: 100 }, () => invoke('is_offline_mode')));
  check('100 concurrent calls all resolve', many.length === 100 && many.every((v) => v === true));
}

function clickLink(href) {
  const anchor = document.createElement('a');
  anchor.href = href;
  anchor.target = '_blank';
  anchor.textContent = href;
  document.body.appendChild(anchor);
  anchor.click();
  anchor.remove();
}

async function checkLinksPrintAndDownload() {
  const before = location.href;
  for (const href of ['https://example.com/aide', 'tel:+2250700000000', 'mailto:', 'ftp://example.com/file']) clickLink(href);
  await sleep(300);
  check('the page stays where it is after external links', location.href === before, location.href);

  const receipt = window.open('', '_blank', 'width=420,height=600');
  check('window.open of a blank page gives a window', receipt !== null);
  if (receipt) {
    receipt.document.write('<!doctype html><html><body><h1>Reçu de vente</h1><p>Total : 1 500 FCFA</p></body></html>');
    receipt.document.close();
    check('the pop-up wrote itself', receipt.document.body.textContent.includes('Reçu de vente'));
    receipt.focus();
    receipt.print();
    receipt.close();
  }

  const pdf = new Blob(['%PDF-1.4\n% rapport de ventes essai\n%%EOF\n'], { type: 'application/pdf' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(pdf);
  link.download = 'rapport-ventes.pdf';
  document.body.appendChild(link);
  link.click();
  link.remove();
  await sleep(2000);  // the download and the print finish in the host
}

function checkWindowAndStorage() {
  check('the web view fills a 1280 × 800 window', innerWidth === 1280 && innerHeight === 800, `${innerWidth}x${innerHeight}`);
  const runs = Number(localStorage.getItem('korval-e2e-runs') || 0) + 1;
  localStorage.setItem('korval-e2e-runs', String(runs));
  results.push({ name: `storage run ${runs}`, ok: true, detail: '' });
}

async function main() {
  for (const step of [checkWindowAndStorage, checkPolicy, checkAssets, checkCommands, checkLinksPrintAndDownload]) {
    try {
      await step();
    } catch (error) {
      check(`${step.name} ran to the end`, false, error && error.message);
    }
  }
  const failed = results.filter((r) => !r.ok).length;
  const lines = results.map((r) => `${r.ok ? 'ok  ' : 'FAIL'} ${r.name}${r.detail && !r.ok ? ` — ${r.detail}` : ''}`);
  await invoke('test:report', { passed: results.length - failed, failed, lines });
}

main();
