// The signed-in frame: company settings with a logo and the branding they
// give, the administrator's screens, the narrow-window menu, and the
// notifications bell, in Chromium against a real korval-server.
import assert from 'node:assert/strict'
import { randomUUID } from 'node:crypto'
import { after, before, describe, test } from 'node:test'
import {
  adminEmail, baseUrl, missingServerPiece, notice, onDashboard, openBrowser, signIn,
  signOutFromSideMenu, signUp, smallPng, sqlite, sqlText, storedUser, uniqueEmail,
} from '../lib/harness.mjs'

const skip = await missingServerPiece()
if (skip) console.log(`skipping the frame tests: ${skip}`)

async function titleBecomes(page, expected) {
  await page.waitForFunction((title) => document.title === title, expected)
}

describe('signed-in frame', { skip: skip ?? false }, () => {
  const email = uniqueEmail('binta')
  const password = 'motdepasse-1'
  let browser

  before(async () => {
    browser = await openBrowser()
    await signUp(browser.page, email, password)
    await onDashboard(browser.page)
  })
  after(async () => {
    await browser?.close()
    assert.deepEqual(browser?.pageErrors ?? [], [], 'no uncaught errors in the page')
  })

  test('company settings with a logo rename the title and side menu, and brand the sign-in page', async () => {
    const { page } = browser
    const menu = page.getByTestId('side-menu')
    assert.equal(await menu.getByTestId('side-menu-company').textContent(), 'Korval')
    assert.equal('phone' in (await storedUser(page)).user_metadata, false, 'an empty telephone field stores no phone')

    await menu.getByRole('button', { name: 'Paramètres' }).click()
    const dialog = page.getByRole('dialog')
    await dialog.getByLabel("Nom de l'entreprise").waitFor()
    // Without a row yet, the name starts as the current one.
    assert.equal(await dialog.getByLabel("Nom de l'entreprise").inputValue(), 'Korval')
    await dialog.getByLabel("Nom de l'entreprise").fill('Boutique Binta')
    await dialog.getByLabel('Adresse').fill('Rue 12\nDakar')
    await dialog.locator('input[type=file]').setInputFiles({ name: 'logo binta.png', mimeType: 'image/png', buffer: smallPng })
    await dialog.getByTestId('logo-preview').waitFor()
    await dialog.getByRole('button', { name: 'Sauvegarder' }).click()
    await notice(page).filter({ hasText: 'Paramètres sauvegardés.' }).waitFor()
    await dialog.waitFor({ state: 'detached' })

    await titleBecomes(page, 'Tableau de bord - Boutique Binta')
    assert.equal(await menu.getByTestId('side-menu-company').textContent(), 'Boutique Binta')
    const logo = menu.getByTestId('side-menu-logo')
    await logo.waitFor()
    const logoUrl = await logo.getAttribute('src')
    assert.match(logoUrl, /\/storage\/v1\/object\/public\/company-logos\/[0-9a-f-]{36}\/\d{13}_logo_binta\.png$/)
    await page.waitForFunction(() => document.querySelector('[data-testid="side-menu-logo"]')?.naturalWidth === 4)
    assert.equal(sqlite(`SELECT count(*) FROM company_settings WHERE company_name = 'Boutique Binta'`), '1')

    // The sign-in page finds the company through the profile's user name.
    await page.getByRole('button', { name: 'Menu utilisateur' }).click()
    await page.getByRole('menuitem', { name: 'Mon Profil' }).click()
    const profile = page.getByRole('dialog')
    await profile.getByLabel("Nom d'utilisateur").waitFor()
    await profile.getByLabel("Nom d'utilisateur").fill(email)
    await profile.getByRole('button', { name: 'Enregistrer' }).click()
    await notice(page).filter({ hasText: 'Votre profil a été mis à jour.' }).waitFor()

    await signOutFromSideMenu(page)
    const companyName = page.getByTestId('auth-company-name')
    assert.equal(await companyName.textContent(), 'Korval')
    await page.getByLabel('Adresse e-mail').fill(email)
    await companyName.filter({ hasText: 'Boutique Binta' }).waitFor()
    assert.equal(await page.getByAltText('Company Logo').getAttribute('src'), logoUrl)

    await page.getByLabel('Adresse e-mail').fill('inconnu@shop.test')
    await companyName.filter({ hasText: 'Korval' }).waitFor()
    assert.equal(await page.getByAltText('Company Logo').count(), 0)

    await signIn(page, email, password)
    await onDashboard(page)
    await titleBecomes(page, 'Tableau de bord - Boutique Binta')
  })

  test('a refused logo saves nothing, and saving again keeps one row', async () => {
    const { page } = browser
    const menu = page.getByTestId('side-menu')
    await menu.getByRole('button', { name: 'Paramètres' }).click()
    const dialog = page.getByRole('dialog')
    await dialog.getByLabel("Nom de l'entreprise").waitFor()
    assert.equal(await dialog.getByLabel('Adresse').inputValue(), 'Rue 12\nDakar')
    await dialog.getByLabel("Nom de l'entreprise").fill('Ne doit pas rester')
    // The bucket takes PNG, JPEG and SVG only.
    await dialog.locator('input[type=file]').setInputFiles({ name: 'anim.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') })
    await dialog.getByRole('button', { name: 'Sauvegarder' }).click()
    await notice(page).filter({ hasText: 'Erreur Upload' }).waitFor()
    assert.equal(await dialog.isVisible(), true)
    assert.equal(sqlite(`SELECT company_name FROM company_settings WHERE user_id = (SELECT id FROM auth_users WHERE email = ${sqlText(email)})`), 'Boutique Binta')
    await dialog.getByRole('button', { name: 'Annuler' }).click()
    await dialog.waitFor({ state: 'detached' })

    await menu.getByRole('button', { name: 'Paramètres' }).click()
    await dialog.getByLabel("Nom de l'entreprise").waitFor()
    assert.equal(await dialog.getByLabel("Nom de l'entreprise").inputValue(), 'Boutique Binta')
    await dialog.getByLabel("Numéro d'identification fiscale").fill('SN-2024-001')
    await dialog.getByRole('button', { name: 'Sauvegarder' }).click()
    await notice(page).filter({ hasText: 'Paramètres sauvegardés.' }).waitFor()
    await dialog.waitFor({ state: 'detached' })
    const rows = sqlite(`SELECT count(*), max(tax_id), max(logo_url LIKE '%logo_binta.png') FROM company_settings
      WHERE user_id = (SELECT id FROM auth_users WHERE email = ${sqlText(email)})`)
    assert.equal(rows, '1|SN-2024-001|1', 'one row, the new tax number, the logo kept')
  })

  test('a user who is not the administrator is sent from /super-admin/users to /', async () => {
    const { page } = browser
    await page.goto(baseUrl + '/super-admin/users')
    await onDashboard(page)
    assert.equal(new URL(page.url()).pathname, '/')
    assert.equal(await page.getByText('Administration', { exact: true }).count(), 0)
  })

  test('the administrator sees the administration screens', async () => {
    const admin = await openBrowser()
    try {
      await signUp(admin.page, adminEmail.toUpperCase(), 'admin-mdp-1')
      await onDashboard(admin.page)
      await admin.page.getByTestId('side-menu').getByText('Administration', { exact: true }).waitFor()
      // The administrator works under the defaults, even with a company row of their own.
      const adminId = sqlite(`SELECT id FROM auth_users WHERE email = ${sqlText(adminEmail)}`)
      sqlite(`INSERT INTO company_settings (id, user_id, company_name) VALUES (${sqlText(randomUUID())}, ${sqlText(adminId)}, 'Siège')`)
      await admin.page.goto(baseUrl + '/super-admin/users')
      await admin.page.getByTestId('page-heading').filter({ hasText: 'Gestion Utilisateurs' }).waitFor()
      await titleBecomes(admin.page, 'Gestion Utilisateurs - Korval')
      // Both the entry and its parent are highlighted on a sub-page.
      const active = await admin.page.locator('[data-testid="side-menu"] a[data-active="true"]').allTextContents()
      assert.deepEqual(active, ['Dashboard Admin', 'Gestion Utilisateurs'])
      assert.equal(await admin.page.getByTestId('side-menu-company').textContent(), 'Korval')
    } finally {
      await admin.close()
    }
  })

  test('a narrow window hides the side menu behind its button', async () => {
    const { page } = browser
    const menu = page.getByTestId('side-menu')
    assert.equal(await menu.isVisible(), true)
    await page.setViewportSize({ width: 700, height: 800 })
    await menu.waitFor({ state: 'hidden' })

    await page.getByTestId('menu-button').click()
    await menu.waitFor({ state: 'visible' })
    await page.getByTestId('side-menu-backdrop').click({ position: { x: 650, y: 400 } })
    await menu.waitFor({ state: 'hidden' })

    await page.getByTestId('menu-button').click()
    await menu.getByRole('link', { name: 'Gestion des ventes' }).click()
    await menu.waitFor({ state: 'hidden' })
    await page.getByTestId('page-heading').filter({ hasText: 'Gestion des ventes' }).waitFor()

    await page.setViewportSize({ width: 1024, height: 800 })
    await menu.waitFor({ state: 'visible' })
    await page.setViewportSize({ width: 1280, height: 800 })
  })

  test('a notification shows in the bell and is marked read', async () => {
    const { page } = browser
    const userId = sqlite(`SELECT id FROM auth_users WHERE email = ${sqlText(email)}`)
    assert.match(userId, /^[0-9a-f-]{36}$/)
    // Notifications are written by the backend only: straight into its database here.
    sqlite(`INSERT INTO notifications (id, user_id, title, message, created_at) VALUES
      (${sqlText(randomUUID())}, ${sqlText(userId)}, 'Stock faible', 'Le riz est presque épuisé.', '2024-01-01T10:00:00.000000+00:00'),
      (${sqlText(randomUUID())}, ${sqlText(userId)}, 'Nouvelle commande', 'Commande reçue.', strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now'))`)

    const bell = page.getByRole('button', { name: 'Notifications' })
    const badge = page.getByTestId('notifications-badge')
    assert.equal(await badge.count(), 0, 'nothing is read before the bell is opened')
    await bell.click()
    const items = page.getByTestId('notification')
    await items.first().waitFor()
    assert.deepEqual(await items.locator('p.font-semibold').allTextContents(), ['Nouvelle commande', 'Stock faible'])
    assert.equal(await badge.textContent(), '2')
    assert.match(await items.first().textContent(), /il y a /)

    await items.nth(1).getByRole('button', { name: 'Marquer comme lue' }).click()
    await badge.filter({ hasText: '1' }).waitFor()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="notification"][data-read="true"]').length === 1)
    assert.equal(sqlite(`SELECT is_read FROM notifications WHERE title = 'Stock faible'`), '1')

    // Reopening reads the list again from the server.
    await page.keyboard.press('Escape')
    await bell.click()
    await items.first().waitFor()
    assert.equal(await badge.textContent(), '1')
    assert.equal(await notice(page).filter({ hasText: 'Erreur' }).count(), 0)
  })
})
