// Suppliers and the product inventory in Chromium against a real
// korval-server: the supplier form and its paged cards, the three-step
// product form with a category made on the spot, stock states, paging,
// the name search and the deletes the server refuses or accepts.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { setTimeout as sleep } from 'node:timers/promises'
import { baseUrl, missingServerPiece, notice, onDashboard, openBrowser, signUp, sqlite, sqlText, uniqueEmail } from '../lib/harness.mjs'
import { restAs } from '../lib/rest.mjs'

const skip = await missingServerPiece()
if (skip) console.log(`skipping the inventory tests: ${skip}`)

/** Arrives on `path` as the dashboard's quick actions do: with the action in the history state. */
async function arriveWithQuickAction(page, path, quickAction) {
  await page.evaluate(({ path, quickAction }) => {
    const idx = (window.history.state?.idx ?? 0) + 1
    window.history.pushState({ usr: { quickAction, triggeredAt: Date.now() }, key: `quick-${idx}`, idx }, '', path)
    window.dispatchEvent(new PopStateEvent('popstate', { state: window.history.state }))
  }, { path, quickAction })
}

async function openCardMenu(page, name, item) {
  await page.getByRole('button', { name: `Actions pour ${name}`, exact: true }).click()
  await page.getByRole('menuitem', { name: item }).click()
}

async function signUpFresh(name) {
  const browser = await openBrowser()
  await signUp(browser.page, uniqueEmail(name), 'motdepasse-1')
  await onDashboard(browser.page)
  return browser
}

describe('suppliers', { skip: skip ?? false }, () => {
  let browser
  before(async () => {
    browser = await signUpFresh('awa')
  })
  after(async () => {
    await browser?.close()
    assert.deepEqual(browser?.pageErrors ?? [], [], 'no uncaught errors in the page')
  })

  const cards = () => browser.page.getByTestId('supplier-card')

  test('a supplier saved with only a name shows the name alone and stores empty texts', async () => {
    const { page } = browser
    await page.getByTestId('side-menu').getByText('Gestion des fournisseurs').click()
    await page.getByText('Aucun fournisseur trouvé.').waitFor()
    await page.getByRole('button', { name: 'Ajouter votre premier fournisseur' }).click()
    const dialog = page.getByRole('dialog')
    await dialog.getByText('Entrez les informations du nouveau fournisseur ci-dessous.').waitFor()

    // No name: refused with a notice; a malformed e-mail: refused under its field.
    await dialog.getByRole('button', { name: 'Ajouter' }).click()
    await notice(page).filter({ hasText: "Le nom de l'entreprise est requis." }).waitFor()
    await dialog.getByLabel("Nom de l'entreprise").fill('Sodibat')
    await dialog.getByLabel('Email').fill('contact@sodibat')
    await dialog.getByRole('button', { name: 'Ajouter' }).click()
    await dialog.getByRole('alert').filter({ hasText: "L'adresse email n'est pas valide" }).waitFor()
    assert.equal(sqlite('SELECT count(*) FROM suppliers'), '0', 'nothing is written before both checks pass')

    await dialog.getByLabel('Email').fill('')
    await dialog.getByRole('button', { name: 'Ajouter' }).click()
    await notice(page).filter({ hasText: 'Succès !' }).filter({ hasText: 'Le fournisseur a été ajouté.' }).waitFor()
    await dialog.waitFor({ state: 'detached' })

    await cards().first().waitFor()
    assert.equal(await cards().count(), 1)
    const card = cards().first()
    assert.equal(await card.getByTestId('supplier-name').textContent(), 'Sodibat')
    for (const line of ['supplier-contact', 'supplier-email', 'supplier-phone', 'supplier-notes']) {
      assert.equal(await card.getByTestId(line).count(), 0, `no ${line} line`)
    }
    assert.equal(
      sqlite(`SELECT quote(contact_person)||quote(phone)||quote(email)||quote(address)||quote(notes) FROM suppliers WHERE name = 'Sodibat'`),
      "''''''''''",
      'the five other columns hold empty texts, not missing values',
    )
  })

  test('nine suppliers give two pages with the oldest alone on page 2', async () => {
    const { page } = browser
    const rest = await restAs(page)
    for (let index = 2; index <= 9; index += 1) {
      await rest.insert('suppliers', { name: `Fournisseur ${index}`, user_id: rest.userId })
      await sleep(5) // distinct creation times, as when typed one by one
    }
    await page.reload()
    await page.getByText('Page 1 sur 2').waitFor()
    assert.equal(await cards().count(), 8)
    assert.equal(await cards().first().getByTestId('supplier-name').textContent(), 'Fournisseur 9')
    await page.getByRole('button', { name: 'Suivant' }).click()
    await page.getByText('Page 2 sur 2').waitFor()
    assert.deepEqual(await cards().getByTestId('supplier-name').allTextContents(), ['Sodibat'])
  })

  test('editing fills the form and updates the card on the same page', async () => {
    const { page } = browser
    await openCardMenu(page, 'Sodibat', 'Modifier')
    const dialog = page.getByRole('dialog')
    await dialog.getByText('Mettez à jour les informations du fournisseur ci-dessous.').waitFor()
    assert.equal(await dialog.getByLabel("Nom de l'entreprise").inputValue(), 'Sodibat')
    await dialog.getByLabel('Nom du contact').fill('Moussa Diop')
    await dialog.getByLabel('Téléphone').fill('+221 77 000 00 00')
    await dialog.getByLabel('Email').fill('ventes@sodibat.sn')
    await dialog.getByLabel('Adresse').fill('Zone industrielle, Dakar')
    await dialog.getByLabel('Notes').fill('Livraison le mardi')
    await dialog.getByRole('button', { name: 'Mettre à jour' }).click()
    await notice(page).filter({ hasText: 'Le fournisseur a été modifié.' }).waitFor()

    await page.getByText('Page 2 sur 2').waitFor()
    const card = cards().filter({ hasText: 'Sodibat' })
    await card.getByTestId('supplier-contact').filter({ hasText: 'Moussa Diop' }).waitFor()
    assert.equal(await card.getByTestId('supplier-email').textContent(), 'ventes@sodibat.sn')
    assert.equal(await card.getByTestId('supplier-phone').textContent(), '+221 77 000 00 00')
    assert.match(await card.getByTestId('supplier-notes').textContent(), /NotesLivraison le mardi/)
    assert.equal(await card.getByText('Zone industrielle').count(), 0, 'the address stays off the card')
    assert.equal(sqlite(`SELECT address FROM suppliers WHERE name = 'Sodibat'`), 'Zone industrielle, Dakar')
  })

  test('deleting asks first; once confirmed the supplier is gone and the emptied page falls back', async () => {
    const { page } = browser
    await openCardMenu(page, 'Sodibat', 'Supprimer')
    const confirm = page.getByRole('dialog')
    await confirm.getByText('Êtes-vous sûr de vouloir supprimer ce fournisseur ?').waitFor()
    await confirm.getByText('Cette action est irréversible. Le fournisseur "Sodibat" sera définitivement supprimé.').waitFor()
    await confirm.getByRole('button', { name: 'Annuler' }).click()
    await confirm.waitFor({ state: 'detached' })
    assert.equal(sqlite(`SELECT count(*) FROM suppliers WHERE name = 'Sodibat'`), '1')

    await openCardMenu(page, 'Sodibat', 'Supprimer')
    await page.getByRole('dialog').getByRole('button', { name: 'Supprimer' }).click()
    await notice(page).filter({ hasText: 'Le fournisseur "Sodibat" a été supprimé.' }).waitFor()
    await page.getByText('Fournisseur 2', { exact: true }).waitFor()
    assert.equal(await cards().count(), 8)
    assert.equal(await page.getByText(/Page \d sur/).count(), 0, 'one page left: the pager is hidden')
    assert.equal(sqlite(`SELECT count(*) FROM suppliers WHERE name = 'Sodibat'`), '0')
  })

  test('the new_supplier quick action opens the form once', async () => {
    const { page } = browser
    await page.getByTestId('side-menu').getByText("Gestion d'inventaire").click()
    await page.getByText('Aucun produit trouvé').waitFor()
    await arriveWithQuickAction(page, '/suppliers', 'new_supplier')
    const dialog = page.getByRole('dialog')
    await dialog.getByText('Ajouter un fournisseur').waitFor()
    assert.equal(await dialog.getByLabel("Nom de l'entreprise").inputValue(), '')
    await dialog.getByRole('button', { name: 'Annuler' }).click()
    await dialog.waitFor({ state: 'detached' })

    await page.goBack()
    await page.getByText('Aucun produit trouvé').waitFor()
    await page.goForward()
    await page.getByText('Fournisseur 2', { exact: true }).waitFor()
    await sleep(300)
    assert.equal(await page.getByRole('dialog').count(), 0, 'returning does not open the form again')
  })
})

describe('inventory', { skip: skip ?? false }, () => {
  let browser
  let rest
  let supplier
  before(async () => {
    browser = await signUpFresh('kofi')
    rest = await restAs(browser.page)
    ;[supplier] = await rest.insert('suppliers', { name: 'Grands Moulins', user_id: rest.userId })
  })
  after(async () => {
    await browser?.close()
    assert.deepEqual(browser?.pageErrors ?? [], [], 'no uncaught errors in the page')
  })

  const cards = () => browser.page.getByTestId('product-card')
  const card = (name) => cards().filter({ has: browser.page.getByTestId('product-name').getByText(name, { exact: true }) })

  test('a category made on the spot and a product through the three steps', async () => {
    const { page } = browser
    await page.goto(baseUrl + '/inventory')
    await page.getByText('Aucun produit trouvé').waitFor()
    await page.getByText('Commencez par ajouter votre premier produit.').waitFor()
    await page.getByRole('button', { name: 'Ajouter Produit' }).click()

    const dialog = page.getByRole('dialog')
    await dialog.getByText('Ajouter un nouveau produit').waitFor()
    await dialog.getByText('Étape 1 sur 3').waitFor()
    const next = dialog.getByRole('button', { name: 'Suivant →' })
    await dialog.getByLabel('Nom du produit').fill('Riz parfumé 5kg')
    assert.equal(await next.isDisabled(), true, 'a category is needed before step 2')

    const addCategory = dialog.getByRole('button', { name: 'Ajouter la catégorie' })
    await dialog.getByPlaceholder('Ou créer une nouvelle catégorie').fill('   ')
    assert.equal(await addCategory.isDisabled(), true, 'a blank name cannot be added')
    await dialog.getByPlaceholder('Ou créer une nouvelle catégorie').fill('Céréales')
    await addCategory.click()
    await notice(page).filter({ hasText: 'Catégorie "Céréales" ajoutée.' }).waitFor()
    await dialog.getByRole('combobox').filter({ hasText: 'Céréales' }).waitFor()
    assert.equal(await dialog.getByPlaceholder('Ou créer une nouvelle catégorie').inputValue(), '')

    await next.click()
    await dialog.getByText('Étape 2 sur 3').waitFor()
    await dialog.getByLabel('Quantité').fill('12.7')
    await dialog.getByLabel("Prix d'achat (FCFA)").fill('3000')
    await dialog.getByLabel('Prix de vente (FCFA)').fill('3500.5')
    await next.click()

    await dialog.getByText('Étape 3 sur 3').waitFor()
    await dialog.getByRole('combobox').click()
    await page.getByRole('option', { name: 'Grands Moulins' }).click()
    await dialog.getByLabel('Crédit').check()
    await dialog.getByRole('button', { name: 'Ajouter', exact: true }).click()
    await notice(page).filter({ hasText: 'Produit ajouté avec succès !' }).waitFor()
    await dialog.waitFor({ state: 'detached' })

    const riz = card('Riz parfumé 5kg')
    await riz.waitFor()
    assert.equal(await riz.getByTestId('product-category').textContent(), 'Céréales')
    assert.equal(await riz.getByTestId('product-quantity').textContent(), '12')
    assert.equal(await riz.getByTestId('product-price').textContent(), '3500.5 F')
    const stored = sqlite(
      `SELECT p.quantity, p.purchase_price, p.sale_price, p.purchase_type, p.is_sellable, c.name, p.supplier_id = ${sqlText(supplier.id)}, p.user_id = ${sqlText(rest.userId)}
       FROM products p JOIN product_categories c ON c.id = p.category_id WHERE p.name = 'Riz parfumé 5kg'`,
    )
    assert.equal(stored, '12|3000|3500.5|Crédit|1|Céréales|1|1')
  })

  test('stock states for 11, 10, 1 and 0 units and for a product made unavailable in the form', async () => {
    const { page } = browser
    await rest.insert('products', [
      { name: 'Stock onze', quantity: 11, sale_price: 15000, user_id: rest.userId },
      { name: 'Stock dix', quantity: 10, sale_price: 0, user_id: rest.userId },
      { name: 'Stock un', quantity: 1, sale_price: 200, user_id: rest.userId },
      { name: 'Stock zéro', quantity: 0, sale_price: 200, user_id: rest.userId },
    ])
    await page.reload()

    // Made unavailable through the form, whatever its 12 units.
    await openCardMenu(page, 'Riz parfumé 5kg', 'Modifier')
    const dialog = page.getByRole('dialog')
    await dialog.getByText('Modifier un produit').waitFor()
    assert.equal(await dialog.getByLabel('Nom du produit').inputValue(), 'Riz parfumé 5kg')
    await dialog.getByRole('checkbox', { name: 'Disponible à la vente' }).click()
    await dialog.getByRole('button', { name: 'Suivant →' }).click()
    assert.equal(await dialog.getByLabel('Quantité').inputValue(), '12')
    await dialog.getByRole('button', { name: 'Suivant →' }).click()
    await dialog.getByRole('combobox').filter({ hasText: 'Grands Moulins' }).waitFor()
    await dialog.getByRole('button', { name: 'Modifier', exact: true }).click()
    await notice(page).filter({ hasText: 'Produit modifié avec succès !' }).waitFor()
    assert.equal(sqlite(`SELECT is_sellable FROM products WHERE name = 'Riz parfumé 5kg'`), '0')

    const expected = [
      ['Stock onze', 'En stock', 'green'],
      ['Stock dix', 'Stock faible', 'yellow'],
      ['Stock un', 'Stock faible', 'yellow'],
      ['Stock zéro', 'Rupture', 'red'],
      ['Riz parfumé 5kg', 'Non disponible', 'grey'],
    ]
    await card('Riz parfumé 5kg').getByTestId('stock-state').filter({ hasText: 'Non disponible' }).waitFor()
    for (const [name, label, tone] of expected) {
      const state = card(name).getByTestId('stock-state')
      assert.equal(await state.textContent(), label, name)
      assert.equal(await state.getAttribute('data-tone'), tone, name)
    }
    assert.equal(await card('Stock onze').getByTestId('product-price').textContent(), '15000 F')
    assert.equal(await card('Stock dix').getByTestId('product-price').textContent(), 'N/A')
    assert.equal(await card('Stock onze').getByTestId('product-category').textContent(), 'Non classé')
  })

  test('25 products give three pages, and the search finds by part of a name in another case', async () => {
    const { page } = browser
    const articles = Array.from({ length: 20 }, (_, index) => ({
      name: `Article ${String(index + 1).padStart(2, '0')}`, quantity: 3, sale_price: 100, user_id: rest.userId,
    }))
    await rest.insert('products', articles)
    await page.reload()
    await page.getByText('Page 1 sur 3').waitFor()
    assert.equal(await cards().count(), 12)
    await page.getByRole('button', { name: 'Suivant' }).click()
    await page.getByRole('button', { name: 'Suivant' }).click()
    await page.getByText('Page 3 sur 3').waitFor()
    assert.equal(await cards().count(), 1, 'the oldest product alone on page 3')
    await card('Riz parfumé 5kg').waitFor()

    const search = page.getByPlaceholder('Rechercher un produit...')
    await search.fill('riz PARFUMÉ')
    await page.getByText(/Page \d sur/).waitFor({ state: 'detached' })
    await card('Riz parfumé 5kg').waitFor()
    assert.equal(await cards().count(), 1)

    // A search keeps paging and its own count: 20 articles make two pages.
    await search.fill('ARTICLE')
    await page.getByText('Page 1 sur 2').waitFor()
    assert.equal(await cards().count(), 12)
    await page.getByRole('button', { name: 'Suivant' }).click()
    await page.getByText('Page 2 sur 2').waitFor()
    assert.equal(await cards().count(), 8)

    await search.fill('100%')
    await page.getByText('Aucun produit ne correspond à « 100% ».').waitFor()
    await search.fill('')
    await page.getByText('Page 1 sur 3').waitFor()
  })

  test('a product named by a sale is kept with a French reason; another is deleted after confirmation', async () => {
    const { page } = browser
    const [stockUn] = await rest.insert('products', [{ name: 'Vendu une fois', quantity: 1, sale_price: 200, user_id: rest.userId }])
    await rest.insert('products', [{ name: 'Jamais vendu', quantity: 4, sale_price: 300, user_id: rest.userId }])
    const [sale] = await rest.insert('sales', { user_id: rest.userId, total_amount: 200, amount_paid: 200, status: 'Payée' })
    await rest.insert('sale_items', { sale_id: sale.id, product_id: stockUn.id, quantity: 1, unit_price: 200 })
    await page.reload()

    await openCardMenu(page, 'Vendu une fois', 'Supprimer')
    await page.getByRole('dialog').getByText('Cette action est irréversible. Le produit "Vendu une fois" sera définitivement supprimé.').waitFor()
    await page.getByRole('dialog').getByRole('button', { name: 'Supprimer' }).click()
    const refusal = notice(page).filter({ hasText: 'Impossible de supprimer le produit.' })
    await refusal.waitFor()
    const text = await refusal.textContent()
    assert.match(text, /Ce produit figure dans des ventes enregistrées/)
    assert.doesNotMatch(text, /sale_items|violates|foreign key/)
    assert.equal(sqlite(`SELECT count(*) FROM products WHERE name = 'Vendu une fois'`), '1')

    await openCardMenu(page, 'Jamais vendu', 'Supprimer')
    await page.getByRole('dialog').getByRole('button', { name: 'Supprimer' }).click()
    await notice(page).filter({ hasText: 'Le produit "Jamais vendu" a été supprimé.' }).waitFor()
    await card('Jamais vendu').waitFor({ state: 'detached' })
    await card('Vendu une fois').waitFor()
    assert.equal(sqlite(`SELECT count(*) FROM products WHERE name = 'Jamais vendu'`), '0')
  })

  test('the new_product quick action opens a fresh form once; empty numbers are refused and a closed form starts over', async () => {
    const { page } = browser
    await page.getByTestId('side-menu').getByText('Gestion des fournisseurs').click()
    await page.getByText('Grands Moulins').waitFor()
    await arriveWithQuickAction(page, '/inventory', 'new_product')
    const dialog = page.getByRole('dialog')
    await dialog.getByText('Ajouter un nouveau produit').waitFor()
    await dialog.getByText('Étape 1 sur 3').waitFor()

    // Empty quantity and prices reach the backend, which refuses them; the values stay.
    await dialog.getByLabel('Nom du produit').fill('Brouillon')
    await dialog.getByRole('combobox').click()
    await page.getByRole('option', { name: 'Céréales' }).click()
    await dialog.getByRole('button', { name: 'Suivant →' }).click()
    await dialog.getByRole('button', { name: 'Suivant →' }).click()
    await dialog.getByRole('button', { name: 'Ajouter', exact: true }).click()
    await notice(page).filter({ hasText: "Impossible d'enregistrer le produit:" }).waitFor()
    await dialog.getByText('Étape 3 sur 3').waitFor()
    assert.equal(sqlite(`SELECT count(*) FROM products WHERE name = 'Brouillon'`), '0')

    // (Escape would first dismiss the notice on screen.)
    await dialog.getByRole('button', { name: 'Fermer' }).click()
    await dialog.waitFor({ state: 'detached' })
    await page.getByRole('button', { name: 'Ajouter Produit' }).click()
    await dialog.getByText('Étape 1 sur 3').waitFor()
    assert.equal(await dialog.getByLabel('Nom du produit').inputValue(), '', 'a reopened form starts from empty values')
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'detached' })

    await page.goBack()
    await page.getByText('Grands Moulins').waitFor()
    await page.goForward()
    await page.getByText('Page 1 sur 3').waitFor()
    await sleep(300)
    assert.equal(await page.getByRole('dialog').count(), 0, 'returning does not open the form again')
  })
})
