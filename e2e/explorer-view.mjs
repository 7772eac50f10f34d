// The explorer as the user sees it, read and driven from the page: a small valid set of the eight
// data files, the two panes' status, failure line, spinner, Search button and result boxes.
import { inPage, within } from './harness.mjs'

const json = (value) => JSON.stringify(value)

// One gene in two cell lines, one cell line with one gene, a synonym and the annotations.
export const VALID = {
  'tobrin_by_cell.json': json({ hela: { genes: [{ gene: 'ENSG01', gene_name: 'TP53', ntpm: 5 }] } }),
  'tobrin_by_gene.json': json({ tp53: { cells: [{ cell: 'HeLa', ntpm: 5 }, { cell: 'A549', ntpm: 7.5 }] } }),
  'all_rna_cell_lines.json': json(['HeLa', 'A549']),
  'found_cellines.json': json(['HeLa']),
  'tobrin_cell_names.json': json(['HeLa', 'A549']),
  'atlas_dict.json': json({
    tp53: { synonyms: 'TP53,p53', description: 'tumor protein p53', ensemble: 'ENSG01', name: 'TP53', uniprot: 'P04637' },
    TP53: { synonyms: 'TP53,p53', description: 'tumor protein p53', ensemble: 'ENSG01', name: 'TP53', uniprot: 'P04637' },
  }),
  'synonym_dict.json': json({ p53: 'tp53' }),
  'tobrin_celllines_details.json': json({
    HeLa: { category: ['cancer'], part: ['cervix'] },
    A549: { category: ['cancer'], part: ['lung'] },
  }),
}

// What the explorer shows: per pane its status text, failure line, whether its spinner turns,
// whether its Search button is enabled, and the titles of its result boxes.
export async function view(driver, ms) {
  return within(
    driver.executeScript(`
      return [...document.querySelectorAll('.container > .row > .col-6')].map((pane) => ({
        status: pane.querySelector('p').textContent.replace(/\\s+/g, ' ').trim(),
        failure: pane.querySelector('p.text-danger')?.textContent ?? null,
        spinner: !!pane.querySelector('.fa-spinner'),
        search: !pane.querySelector('button').disabled,
        boxes: [...pane.querySelectorAll('.results > div')].map((box) =>
          [...box.querySelectorAll('h4')].map((h) => h.textContent.trim()).join(' ').trim()),
      }))
    `),
    ms,
  )
}

// Loads the page again and waits until its loading has ended, in success or failure. The page is
// busy while it parses a large file: each step may wait for as long as the whole.
export async function reloadAndSettle(driver, ms = 60_000) {
  await within(driver.get('trama://localhost/index.html'), ms)
  const end = Date.now() + ms
  for (;;) {
    const panes = await view(driver, ms)
    if (panes.length === 2 && (panes[0].search || panes[0].failure !== null)) return panes
    if (Date.now() > end) throw new Error(`the page's loading did not end: ${JSON.stringify(panes)}`)
    await new Promise((r) => setTimeout(r, 100))
  }
}

// Types into a pane's search field and presses its Search button; answers the view afterwards
// and whatever reached the page's error handlers meanwhile.
export async function search(driver, pane, text) {
  const errors = await inPage(
    driver,
    `const errors = []
     const onError = (e) => errors.push(String(e.message ?? e.reason ?? e))
     addEventListener('error', onError)
     addEventListener('unhandledrejection', onError)
     const original = console.error
     console.error = (...a) => { errors.push(a.map(String).join(' ')); original.apply(console, a) }
     try {
       const column = document.querySelectorAll('.container > .row > .col-6')[${pane}]
       const field = column.querySelector('input')
       field.value = ${JSON.stringify(text)}
       field.dispatchEvent(new Event('input'))
       column.querySelector('button').click()
       await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
     } finally {
       console.error = original
       removeEventListener('error', onError)
       removeEventListener('unhandledrejection', onError)
     }
     return errors`,
  )
  return { panes: await view(driver), errors }
}

