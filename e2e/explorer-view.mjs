// The explorer as the user sees it, read and driven from the page: a small valid set of the eight
// data files; the two panes, "gene" and "cell", with their fields, buttons, status, failure line,
// spinner, card and result boxes, read in one step or reached by scripts run in the page; a
// search made in the page and the page's loading waited for.
import { By } from 'selenium-webdriver'
import { inPage, waitFor, within } from './harness.mjs'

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

// The panes as a script run in the page reaches them: a script that begins with this text has
// `explorerPane('gene' | 'cell')` (null while the explorer is not mounted), whose parts are looked
// up at each reading, since the page replaces some of them (the results block, the failure line),
// and `fill(input, text)`, which sets a field's text as typing does, in one step.
export const IN_PAGE = `
  const explorerPane = (which) => {
    const index = { gene: 0, cell: 1 }[which]
    if (index === undefined) throw new Error('no explorer pane named ' + which)
    const column = document.querySelectorAll('#app > main > .container > .row > .col-6')[index]
    if (!column) return null
    const controls = (tag) => column.querySelectorAll(':scope > .row ' + tag)
    const statusBlock = () => column.querySelector(':scope > .row > div:nth-child(3)')
    return {
      column,
      get field() { return controls('input')[0] },
      get filter() { return controls('input')[1] },
      get search() { return controls('button')[0] },
      get exportButton() { return controls('button')[1] },
      get status() { return statusBlock().querySelector('p') },
      get failure() { return statusBlock().querySelector('p.text-danger') },
      get spinner() { return statusBlock().querySelector('.fa-spinner.fa-spin-pulse') },
      get card() { return column.querySelector(':scope > .bg-white.my-4.p-3') },
      get results() { return column.querySelector('.results') },
      get boxes() { return [...column.querySelectorAll('.results > div')] },
    }
  }
  const fill = (input, text) => { input.value = text; input.dispatchEvent(new Event('input', { bubbles: true })) }
`

// What the user sees of the page, pane by pane ({ gene, cell }): rendered texts of the status and
// the failure line, whether the spinner turns, whether Search and Export are enabled, the card,
// each box's lines and links, and each box's titles run together ("HELA 5"). Throws while the
// explorer is not mounted. The page is busy while it parses a large file: `ms` bounds the step.
export async function look(driver, ms) {
  return within(
    driver.executeScript(`${IN_PAGE}
      const lines = (e) => e.innerText.split('\\n').map((l) => l.trim()).filter(Boolean)
      const link = (a) => ({ text: a.innerText, href: a.getAttribute('href'), target: a.getAttribute('target') })
      const read = (which) => {
        const pane = explorerPane(which)
        const { card, boxes, failure } = pane
        return {
          status: pane.status.innerText.trim(),
          spinner: !!pane.spinner,
          failure: failure ? failure.innerText.trim() : null,
          search: !pane.search.disabled,
          export: !pane.exportButton.disabled,
          card: card && { lines: lines(card), links: [...card.querySelectorAll('a')].map(link) },
          boxes: boxes.map(lines),
          links: boxes.map((b) => [...b.querySelectorAll('a')].map(link)),
          titles: boxes.map((b) => [...b.querySelectorAll('h4')].map((h) => h.textContent.trim()).join(' ').trim()),
        }
      }
      return { gene: read('gene'), cell: read('cell') }
    `),
    ms,
  )
}

// A pane's fields and buttons as WebDriver elements, for typing and clicking as a user does.
export async function controls(driver, which) {
  const pane = await within(
    driver.findElement(By.css(`#app > main > .container > .row > .col-6:nth-child(${which === 'gene' ? 1 : 2})`)),
  )
  const [search, exportButton] = await within(pane.findElements(By.css(':scope > .row button')))
  const [field, filter] = await within(pane.findElements(By.css(':scope > .row input')))
  return { search, exportButton, field, filter }
}

// Loads the page again and waits until its loading has ended, in success or failure; answers what
// the page shows then. The page is busy while it parses a large file: each step may wait for as
// long as the whole.
export async function reloadAndSettle(driver, ms = 60_000) {
  await within(driver.get('trama://localhost/index.html'), ms)
  let seen = null
  return waitFor(async () => {
    seen = await look(driver, ms)
    return (seen.gene.search || seen.gene.failure !== null) && seen
  }, ms, "the page's loading to end").catch((error) => {
    error.message += `: ${JSON.stringify(seen)}`
    throw error
  })
}

// Types into a pane's search field and presses its Search button, in the page; answers what the
// page shows afterwards (`panes`) and whatever reached the page's error handlers meanwhile.
export async function search(driver, which, text) {
  const errors = await inPage(
    driver,
    `${IN_PAGE}
     const errors = []
     const onError = (e) => errors.push(String(e.message ?? e.reason ?? e))
     addEventListener('error', onError)
     addEventListener('unhandledrejection', onError)
     const original = console.error
     console.error = (...a) => { errors.push(a.map(String).join(' ')); original.apply(console, a) }
     try {
       const pane = explorerPane(${JSON.stringify(which)})
       fill(pane.field, ${JSON.stringify(text)})
       pane.search.click()
       await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
     } finally {
       console.error = original
       removeEventListener('error', onError)
       removeEventListener('unhandledrejection', onError)
     }
     return errors`,
  )
  return { panes: await look(driver), errors }
}
