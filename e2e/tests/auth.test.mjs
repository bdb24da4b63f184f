// Signing up, in and out, a refused password, and a password reset through
// the link the server mailed, in Chromium against a real korval-server.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import {
  baseUrl, latestMailTo, missingServerPiece, notice, onDashboard, openBrowser, recoveryLink,
  signIn, signOutFromSideMenu, signUp, storedUser, uniqueEmail,
} from '../lib/harness.mjs'

const skip = await missingServerPiece()
if (skip) console.log(`skipping the sign-in tests: ${skip}`)

describe('sign-in and session', { skip: skip ?? false }, () => {
  const email = uniqueEmail('awa')
  const password = 'motdepasse-1'
  let browser

  before(async () => {
    browser = await openBrowser()
  })
  after(async () => {
    await browser?.close()
    assert.deepEqual(browser?.pageErrors ?? [], [], 'no uncaught errors in the page')
  })

  test('a new account lands on the dashboard, and signs out', async () => {
    const { page } = browser
    await signUp(page, email, password, '0612345678')
    await onDashboard(page)
    await notice(page).filter({ hasText: 'Compte créé avec succès !' }).waitFor()
    assert.equal((await storedUser(page)).user_metadata.phone, '+33612345678')
    assert.equal(new URL(page.url()).pathname, '/')
    assert.equal(await page.title(), 'Tableau de bord - Korval')

    // Signed in, the sign-in page's address leads to the dashboard.
    await page.goto(baseUrl + '/auth')
    await onDashboard(page)
    assert.equal(new URL(page.url()).pathname, '/')

    await signOutFromSideMenu(page)
    // Signed out, any screen's address leads to the sign-in page at "/".
    await page.goto(baseUrl + '/sales')
    await page.getByText('Connectez-vous à votre compte').waitFor()
    assert.equal(new URL(page.url()).pathname, '/')
  })

  test('a wrong password shows "La connexion a échoué" and stays on the page', async () => {
    const { page } = browser
    await signIn(page, email, 'pas-le-bon')
    await notice(page).filter({ hasText: 'La connexion a échoué' }).waitFor()
    assert.equal(await notice(page).count(), 1)
    assert.equal(await page.getByRole('button', { name: 'Se connecter' }).isVisible(), true)
    assert.equal(new URL(page.url()).pathname, '/')
  })

  test('the mailed reset link opens the update page, and the new password works', async () => {
    const { page } = browser
    await page.goto(baseUrl + '/')
    await page.getByRole('button', { name: 'Mot de passe oublié ?' }).click()
    await page.getByLabel('Adresse e-mail').fill(email)
    await page.getByRole('button', { name: 'Envoyer le lien' }).click()
    await notice(page).filter({ hasText: 'Lien envoyé' }).waitFor()
    // The view stays open after sending.
    await page.getByRole('button', { name: 'Envoyer le lien' }).waitFor()

    const mail = latestMailTo(email)
    assert.ok(mail, 'the server wrote a reset e-mail to its outbox')
    const link = recoveryLink(mail)
    assert.ok(link, `the reset e-mail carries a recovery link:\n${mail}`)

    await page.goto(link)
    await page.getByRole('heading', { name: 'Réinitialiser le mot de passe' }).waitFor()
    assert.equal(new URL(page.url()).pathname, '/update-password')
    await page.getByLabel('Nouveau mot de passe').fill('nouveau-mdp-2')
    await page.getByRole('button', { name: 'Mettre à jour le mot de passe' }).click()
    await notice(page).filter({ hasText: 'Votre mot de passe a été mis à jour.' }).waitFor()
    await onDashboard(page)

    await signOutFromSideMenu(page)
    await signIn(page, email, password)
    await notice(page).filter({ hasText: 'La connexion a échoué' }).waitFor()
    await signIn(page, email, 'nouveau-mdp-2')
    await onDashboard(page)
  })

  test('the update page without a session says so and leads to sign-in', async () => {
    const { page } = browser
    await signOutFromSideMenu(page)
    await page.goto(baseUrl + '/update-password')
    await notice(page).filter({ hasText: 'Session invalide' }).waitFor()
    await page.getByText('Connectez-vous à votre compte').waitFor()
  })
})
