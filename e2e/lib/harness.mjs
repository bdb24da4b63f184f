// What every end-to-end test shares: the server started by run.sh, a fresh
// Chromium profile per test, the server's mail outbox and database, and the
// steps users take on the sign-in page.
import { execFileSync } from 'node:child_process'
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { chromium } from 'playwright-core'

export const baseUrl = process.env.KORVAL_E2E_URL ?? ''
export const dataDir = process.env.KORVAL_E2E_DATA ?? ''
export const adminEmail = process.env.KORVAL_E2E_ADMIN_EMAIL ?? 'admin@korval.test'
const chromiumPath = process.env.KORVAL_E2E_CHROMIUM ?? '/usr/bin/chromium'

if (!baseUrl || !dataDir) throw new Error('Run the end-to-end tests through e2e/run.sh')

/**
 * Why the server cannot run the browser tests yet, or null when it can: the
 * interface, its settings file and the accounts service must all answer.
 */
export async function missingServerPiece() {
  const probes = [
    ['/', 'the built interface at /', (r) => r.ok && (r.headers.get('content-type') ?? '').includes('text/html')],
    ['/korval-config.json', '/korval-config.json', (r) => r.ok && (r.headers.get('content-type') ?? '').includes('json')],
    ['/auth/v1/settings', 'the accounts service /auth/v1', (r) => r.status !== 404],
  ]
  for (const [path, name, works] of probes) {
    const response = await fetch(baseUrl + path).catch(() => null)
    if (!response || !works(response)) return `korval-server does not serve ${name} yet`
  }
  return null
}

/** A browser with a fresh profile; `close` also removes the profile. */
export async function openBrowser({ width = 1280, height = 800 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'korval-e2e-profile-'))
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport: { width, height },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  })
  context.setDefaultTimeout(10_000)
  const page = context.pages()[0] ?? (await context.newPage())
  const pageErrors = []
  page.on('pageerror', (error) => pageErrors.push(error))
  return {
    page,
    pageErrors,
    async close() {
      await context.close()
      rmSync(profile, { recursive: true, force: true })
    },
  }
}

/** Runs SQL on the server's database, for rows no user may write (notifications). */
export function sqlite(sql) {
  return execFileSync('sqlite3', [join(dataDir, 'korval.db'), sql]).toString().trim()
}

export function sqlText(value) {
  return `'${String(value).replaceAll("'", "''")}'`
}

/** The newest e-mail in the server's outbox sent to this address, decoded, or null. */
export function latestMailTo(address) {
  const outbox = join(dataDir, 'outbox')
  let files = []
  try {
    files = readdirSync(outbox).filter((name) => name.endsWith('.eml'))
  } catch {
    return null
  }
  const mails = files
    .map((name) => ({ path: join(outbox, name), time: statSync(join(outbox, name)).mtimeMs }))
    .sort((a, b) => b.time - a.time)
    .map((file) => decodeMail(readFileSync(file.path, 'utf8')))
  return mails.find((mail) => mail.toLowerCase().includes(address.toLowerCase())) ?? null
}

/** Undoes quoted-printable soft breaks and escapes, so links read whole. */
function decodeMail(text) {
  if (!/content-transfer-encoding:\s*quoted-printable/i.test(text)) return text
  const bytes = text.replace(/=\r?\n/g, '').replace(/=([0-9A-F]{2})/gi, (_, hex) => String.fromCharCode(parseInt(hex, 16)))
  return Buffer.from(bytes, 'latin1').toString('utf8')
}

/** The first recovery link in a mail. */
export function recoveryLink(mail) {
  const links = mail.match(/https?:\/\/[^\s"'<>]+/g) ?? []
  const link = links.find((candidate) => candidate.includes('/verify') && candidate.includes('recovery'))
  return link ? link.replaceAll('&amp;', '&') : null
}

let accountCount = 0
/** A fresh e-mail address per test run and call. */
export function uniqueEmail(name) {
  accountCount += 1
  return `${name}-${Date.now().toString(36)}-${accountCount}@shop.test`
}

/** The text of the notice on screen (title and description). */
export function notice(page) {
  return page.locator('[data-slot="notice"]')
}

export async function signUp(page, email, password, phone) {
  await page.goto(baseUrl + '/')
  await page.getByRole('button', { name: 'Inscrivez-vous' }).click()
  await page.getByText('Créez un nouveau compte').waitFor()
  await page.getByLabel('Adresse e-mail').fill(email)
  if (phone) await page.getByPlaceholder('Entrez le numéro de téléphone').fill(phone)
  await page.getByLabel('Mot de passe').fill(password)
  await page.getByRole('button', { name: "S'inscrire" }).click()
}

export async function signIn(page, email, password) {
  if (!page.url().startsWith(baseUrl)) await page.goto(baseUrl + '/')
  await page.getByText('Connectez-vous à votre compte').waitFor()
  await page.getByLabel('Adresse e-mail').fill(email)
  await page.getByLabel('Mot de passe').fill(password)
  await page.getByRole('button', { name: 'Se connecter' }).click()
}

export async function signOutFromSideMenu(page) {
  await page.getByTestId('side-menu').getByRole('button', { name: 'Déconnexion' }).click()
  await page.getByText('Connectez-vous à votre compte').waitFor()
}

/** The signed-in user as the backend client keeps it in the page's storage. */
export async function storedUser(page) {
  return page.evaluate(() => {
    const key = Object.keys(localStorage).find((name) => name.startsWith('sb-') && name.endsWith('-auth-token'))
    return key ? JSON.parse(localStorage.getItem(key)).user : null
  })
}

/** Waits for the dashboard of a signed-in user. */
export async function onDashboard(page) {
  await page.getByTestId('page-heading').filter({ hasText: 'Tableau de bord' }).waitFor()
}

/** A valid 4 × 4 PNG, red. */
export const smallPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGO4oKAARwzEcQDFQxEBb5JfhQAAAABJRU5ErkJggg==',
  'base64',
)
