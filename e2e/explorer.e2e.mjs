// The explorer in the real program: the data files loaded over the bridge, both searches typed
// and clicked as a user does, the filters, the exports through the GTK save dialog, the links
// handed to the desktop and a data set that fails to load.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { after, before, describe, test } from 'node:test'
import { By, Key } from 'selenium-webdriver'
import { answerFileDialog, screenshot, startDisplay, startSession, waitFor, within } from './harness.mjs'
import { controls, IN_PAGE, look } from './explorer-view.mjs'

const TP53 = {
  synonyms: 'TP53,P53,LFS1',
  description: 'tumor protein p53',
  ensemble: 'ENSG00000141510',
  name: 'TP53',
  uniprot: 'P04637',
}
const KRAS = {
  synonyms: 'KRAS,KRAS2,RASK2',
  description: 'KRAS proto-oncogene, GTPase',
  ensemble: 'ENSG00000133703',
  name: 'KRAS',
  uniprot: 'P01116',
}

// Small data that shows the rules: repeated rows, equal values in an order that is not the
// alphabet's, a cell line without details, a gene key that is also another gene's alias, texts
// that need quoting in the export, non-ASCII names, and keys in mixed case that cannot be found.
const DATA = {
  tobrin_by_cell: {
    hela: {
      genes: [
        { gene: 'ENSG00000141510', gene_name: 'P53OLD', ntpm: 1 }, // replaced by the gene's later row
        { gene: 'ensg00000999999', gene_name: 'orphan1', ntpm: 4, extra: 'ignored' }, // no annotation
        { gene: 'ENSG00000133703', gene_name: 'KRAS', ntpm: 4 },
        { gene: 'ENSG00000213281', gene_name: 'NRAS', ntpm: 0 },
        { gene: 'ENSG00000141510', gene_name: 'TP53', ntpm: 12.5 },
      ],
    },
    HeLa: { genes: [{ gene: 'ENSG0', gene_name: 'WRONG', ntpm: 99 }] },
  },
  tobrin_by_gene: {
    tp53: {
      cells: [
        { cell: 'HeLa', ntpm: 12.5 }, // replaced by the later HeLa row
        { cell: 'K562', ntpm: 2.675 },
        { cell: 'Jurkat', ntpm: 7 }, // no details: counted, not shown
        { cell: 'A-549', ntpm: 2.675 },
        { cell: 'hüß-7', ntpm: 0.125 },
        { cell: 'HeLa', ntpm: 3 },
      ],
    },
    kras: { cells: [{ cell: 'A-549', ntpm: 1.5 }, { cell: 'HeLa', ntpm: 0.5 }] },
    nras: { cells: [{ cell: 'K562', ntpm: 9 }] },
  },
  all_rna_cell_lines: ['HeLa', 'K562', 'A-549'],
  found_cellines: ['HeLa'],
  tobrin_cell_names: ['HeLa', 'K562', 'A-549', 'Jurkat'],
  atlas_dict: {
    tp53: TP53,
    kras: KRAS,
    TP53,
    KRAS: { ...KRAS, synonyms: 'KRAS,"K-RAS2",RASK2' },
    NRAS: { synonyms: 'NRAS', description: 'NRAS proto-oncogene', ensemble: 'ENSG00000213281', name: 'NRAS', uniprot: 'P01111' },
  },
  // "kras" is listed as an alias of NRAS, as real alias tables do
  synonym_dict: { p53: 'tp53', lfs1: 'tp53', kras: 'nras' },
  tobrin_celllines_details: {
    HeLa: { category: ['Cancer', 'Cervical cancer'], part: ['Cervix', 'Uterus'] },
    K562: { category: [], part: [] },
    'A-549': { category: ['Cancer'], part: ['Lung; lower lobe'] },
    'hüß-7': { category: ['Cancer', 'Breast "ductal"'], part: ['Breast'] },
  },
}

// The files as the program finds them; one begins with a byte-order mark.
function dataFiles({ without = [] } = {}) {
  const files = {}
  for (const [name, value] of Object.entries(DATA)) {
    if (without.includes(name)) continue
    files[`${name}.json`] = (name === 'atlas_dict' ? '\uFEFF' : '') + JSON.stringify(value, null, 1)
  }
  return files
}

// The rows of the tp53 search as the boxes show them (cell line upper-cased, nTPM, the category
// texts run together, one line per part).
const TP53_BOXES = [
  ['HELA', '3', 'CancerCervical cancer', 'Cervix', 'Uterus'],
  ['K562', '2.675'],
  ['A-549', '2.675', 'Cancer', 'Lung; lower lobe'],
  ['HÜSS-7', '0.125', 'CancerBreast "ductal"', 'Breast'],
]

const HELA_BOXES = [
  ['TP53', '12.5', 'tumor protein p53', 'gene synonyms: TP53,P53,LFS1', 'Uniprot: P04637'],
  ['ORPHAN1', '4', 'gene synonyms:', 'Uniprot:'],
  ['KRAS', '4', 'KRAS proto-oncogene, GTPase', 'gene synonyms: KRAS,"K-RAS2",RASK2', 'Uniprot: P01116'],
  ['NRAS', '0', 'NRAS proto-oncogene', 'gene synonyms: NRAS', 'Uniprot: P01111'],
]

let display
before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

// Polls the check until it answers something true.
const eventually = (check, what, ms = 15_000) => waitFor(check, ms, what)

// Replaces a field's text by typing, as a user does: select all, delete, type.
async function type(input, text) {
  await within(input.click())
  await within(input.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE))
  if (text !== '') await within(input.sendKeys(text))
}

async function click(driver, button) {
  await within(button.click())
  await within(driver.executeScript('return 0')) // the click's handler has run
}

// Records the page's console lines from now on.
const recordConsole = (driver) =>
  within(
    driver.executeScript(`
      window.__lines = []
      if (!window.__logged) {
        window.__logged = console.log
        console.log = (...a) => { window.__lines.push(a.join(' ')); window.__logged(...a) }
      }
    `),
  )
const consoleLines = (driver) => within(driver.executeScript('return window.__lines'))

const loaded = (driver) =>
  eventually(async () => {
    const seen = await look(driver)
    return seen.gene.search && seen.cell.search && seen
  }, 'the data files to load')

const GENE_CSV =
  'cell-line;nTPM;Part;Category\n' +
  'HeLa;3.00;Cervix Uterus;Cancer Cervical cancer\n' +
  'K562;2.67;;\n' +
  'A-549;2.67;"Lung; lower lobe";Cancer\n' +
  'hüß-7;0.13;Breast;"Cancer Breast ""ductal"""\n'

const CELL_HEADER = 'gene;gene-name;nTPM;Uniprot;Synonyms\n'
const CELL_CSV_R =
  CELL_HEADER +
  'ensg00000999999;orphan1;4.00;;\n' +
  'ENSG00000133703;KRAS;4.00;P01116;"KRAS|""K-RAS2""|RASK2"\n' +
  'ENSG00000213281;NRAS;0.00;P01111;NRAS\n'

describe('the explorer on a full data set', () => {
  let session
  let exports
  before(async () => {
    session = await startSession(display.display, { data: dataFiles(), urlHandler: true })
    exports = mkdtempSync(join(tmpdir(), 'pendrel-exports-'))
  })
  after(async () => {
    await session?.end()
    rmSync(exports, { recursive: true, force: true })
  })

  test('loads, and nothing can be exported before a search', async () => {
    const seen = await loaded(session.driver)
    for (const which of ['gene', 'cell']) {
      assert.equal(seen[which].spinner, false)
      assert.equal(seen[which].failure, null)
      assert.equal(seen[which].export, false)
      assert.deepEqual(seen[which].boxes, [])
    }
    assert.equal(seen.gene.status, 'Gene DB Loaded!')
    assert.equal(seen.cell.status, 'Cell DB Loaded!')
    assert.equal(seen.gene.card, null)
  })

  test('a gene by a synonym, by its key, by a key that is another gene\'s alias, and one not found', async () => {
    const { driver } = session
    await loaded(driver)
    const gene = await controls(driver, 'gene')

    // Enter in the field starts nothing.
    await type(gene.field, ' P53 ')
    await within(gene.field.sendKeys(Key.ENTER))
    assert.equal((await look(driver)).gene.status, 'Gene DB Loaded!')

    const tp53Card = {
      lines: ['TP53', 'Names: TP53,P53,LFS1', 'tumor protein p53', 'Ensemble: ENSG00000141510', 'Uniprot: P04637'],
      links: [
        { text: 'Ensemble: ENSG00000141510', href: 'https://www.proteinatlas.org/ENSG00000141510-TP53', target: '_blank' },
        { text: 'Uniprot: P04637', href: 'https://www.uniprot.org/uniprotkb/P04637/entry', target: '_blank' },
      ],
    }
    const krasCard = {
      lines: ['KRAS', 'Names: KRAS,KRAS2,RASK2', 'KRAS proto-oncogene, GTPase', 'Ensemble: ENSG00000133703', 'Uniprot: P01116'],
      links: [
        { text: 'Ensemble: ENSG00000133703', href: 'https://www.proteinatlas.org/ENSG00000133703-KRAS', target: '_blank' },
        { text: 'Uniprot: P01116', href: 'https://www.uniprot.org/uniprotkb/P01116/entry', target: '_blank' },
      ],
    }
    const cases = [
      [' P53 ', ['found synonym p53 for tp53', 'Searching Genes by tp53'], '5 results found for tp53 , 4 filtered results', tp53Card, TP53_BOXES],
      ['TP53', ['Searching Genes by tp53'], '5 results found for tp53 , 4 filtered results', tp53Card, TP53_BOXES],
      ['  KRAS', ['Searching Genes by kras'], '2 results found for kras , 2 filtered results', krasCard, [['A-549', '1.5', 'Cancer', 'Lung; lower lobe'], ['HELA', '0.5', 'CancerCervical cancer', 'Cervix', 'Uterus']]],
      // nothing found: the boxes and the count go, the card of the last gene found stays
      ['NoSuch', ['no synonym found', 'Searching Genes by nosuch'], 'No results found for nosuch', krasCard, []],
    ]
    for (const [typed, logged, status, card, boxes] of cases) {
      await type(gene.field, typed)
      await recordConsole(driver)
      await click(driver, gene.search)
      const seen = (await look(driver)).gene
      assert.deepEqual(
        { status: seen.status, card: seen.card, boxes: seen.boxes, export: seen.export },
        { status, card, boxes, export: boxes.length > 0 },
        `searching "${typed}"`,
      )
      const lines = await consoleLines(driver)
      assert.deepEqual(lines.filter((l) => /synonym|Searching/.test(l)), logged, `console for "${typed}"`)
    }
    // The cell-line pane is untouched by gene searches.
    assert.equal((await look(driver)).cell.status, 'Cell DB Loaded!')
  })

  test('a cell line typed padded and upper-case', async () => {
    const { driver } = session
    await loaded(driver)
    const cell = await controls(driver, 'cell')
    await type(cell.field, '  HELA  ')
    await click(driver, cell.search)
    const seen = (await look(driver)).cell
    assert.equal(seen.status, '4 results found for hela 4 filtered results')
    assert.deepEqual(seen.boxes, HELA_BOXES)
    assert.equal(seen.card, null)
    assert.deepEqual(seen.links[0], [
      { text: 'TP53', href: 'https://www.proteinatlas.org/ENSG00000141510-TP53', target: '_blank' },
      { text: 'Uniprot: P04637', href: 'https://www.uniprot.org/uniprotkb/P04637/entry', target: '_blank' },
    ])
    assert.equal(seen.links[1][0].href, 'https://www.proteinatlas.org/ENSG00000999999-ORPHAN1')
    assert.equal(seen.export, true)
    await screenshot(driver, 'explorer-cell-search')

    await type(cell.field, '')
    await click(driver, cell.search)
    const empty = (await look(driver)).cell
    assert.deepEqual([empty.status, empty.boxes, empty.export], ['No results found for', [], false])
  })

  test('both filters narrow the boxes and the counts, and the Export buttons follow', async () => {
    const { driver } = session
    await loaded(driver)
    const gene = await controls(driver, 'gene')
    const cell = await controls(driver, 'cell')
    await type(gene.field, 'tp53')
    await click(driver, gene.search)
    await type(cell.field, 'hela')
    await click(driver, cell.search)

    const cellNames = (boxes) => boxes.map((b) => b[0])
    const geneCases = [
      [' A', '5 results found for tp53 , 2 filtered results', ['HELA', 'A-549'], true],
      ['Ü', '5 results found for tp53 , 1 filtered results', ['HÜSS-7'], true],
      ['   ', '5 results found for tp53 , 4 filtered results', ['HELA', 'K562', 'A-549', 'HÜSS-7'], true],
      // no match: the count goes and the gene pane's Export is disabled
      ['zz', '5 results found for tp53', [], false],
      ['', '5 results found for tp53 , 4 filtered results', ['HELA', 'K562', 'A-549', 'HÜSS-7'], true],
    ]
    for (const [filter, status, names, exportable] of geneCases) {
      await type(gene.filter, filter)
      const seen = (await look(driver)).gene
      assert.deepEqual([seen.status, cellNames(seen.boxes), seen.export], [status, names, exportable], `gene filter "${filter}"`)
    }
    const cellCases = [
      ['R ', '4 results found for hela 3 filtered results', ['ORPHAN1', 'KRAS', 'NRAS']],
      ['ras', '4 results found for hela 2 filtered results', ['KRAS', 'NRAS']],
      // no match: the count goes, the cell pane's Export stays enabled
      ['xyz', '4 results found for hela', []],
      ['', '4 results found for hela 4 filtered results', ['TP53', 'ORPHAN1', 'KRAS', 'NRAS']],
    ]
    for (const [filter, status, names] of cellCases) {
      await type(cell.filter, filter)
      const seen = (await look(driver)).cell
      assert.deepEqual([seen.status, cellNames(seen.boxes), seen.export], [status, names, true], `cell filter "${filter}"`)
    }
  })

  test('both exports write the shown rows through the save dialog; a cancelled dialog writes nothing', async () => {
    const { driver } = session
    await loaded(driver)
    const gene = await controls(driver, 'gene')
    const cell = await controls(driver, 'cell')
    await type(gene.field, 'tp53')
    await click(driver, gene.search)
    await type(gene.filter, '')
    await type(cell.field, 'HeLa')
    await click(driver, cell.search)

    // Exports to the path typed into the dialog or, with `typed` null, to the name that the dialog
    // proposes; the file is then looked for at `path`.
    const exportTo = async (button, typed, expected, path = typed) => {
      await click(driver, button)
      await answerFileDialog(display.display, 'Save File', typed, { cancel: false })
      await eventually(() => existsSync(path) && readFileSync(path).equals(Buffer.from(expected)), `the file ${path}`, 10_000)
        .catch(() => {})
      assert.equal(existsSync(path) ? readFileSync(path, 'utf8') : null, expected)
      assert.ok(readFileSync(path).equals(Buffer.from(expected, 'utf8')), 'byte for byte')
    }

    await exportTo(gene.exportButton, join(exports, 'gene tp53.csv'), GENE_CSV)
    assert.equal((await look(driver)).gene.status, 'done! , 4 filtered results')

    // The dialog proposes the field's text as it reads now, untrimmed and in its case, with
    // ".csv"; accepted as proposed, the file lands in the program's working folder.
    await type(gene.field, 'TP53 ')
    await exportTo(gene.exportButton, null, GENE_CSV, join(session.folder.dir, 'TP53 .csv'))

    // A write that fails is shown in the pane's status in place of "done!" (a device is no
    // regular file: never written to).
    await click(driver, gene.exportButton)
    await answerFileDialog(display.display, 'Save File', '/dev/full')
    const failed = 'Export failed: failed to open file at path: /dev/full with error: not a regular file'
    await eventually(async () => (await look(driver)).gene.status.startsWith('Export failed'), 'the failed write', 10_000)
      .catch(() => {})
    assert.equal((await look(driver)).gene.status, `${failed} , 4 filtered results`)

    await type(cell.filter, 'R ')
    // an existing file is replaced
    writeFileSync(join(exports, 'cells.csv'), 'an earlier, longer text that must go\n'.repeat(10))
    await exportTo(cell.exportButton, join(exports, 'cells.csv'), CELL_CSV_R)
    assert.equal((await look(driver)).cell.status, 'done! 3 filtered results')

    await type(cell.filter, 'xyz')
    await exportTo(cell.exportButton, join(exports, 'header only.csv'), CELL_HEADER)

    // A dialog with a path typed into it and then cancelled: the file keeps its contents, and
    // no other file appears.
    const kept = join(exports, 'kept.csv')
    writeFileSync(kept, 'untouched\n')
    const before = readdirSync(exports).sort()
    await click(driver, gene.exportButton)
    await answerFileDialog(display.display, 'Save File', kept, { cancel: true })
    // the page answers again only after the dialog's answer has been handled
    await click(driver, gene.search)
    assert.equal(readFileSync(kept, 'utf8'), 'untouched\n')
    assert.deepEqual(readdirSync(exports).sort(), before)
    assert.equal((await look(driver)).gene.failure, null)
    await screenshot(driver, 'explorer-after-exports')
  })

  test('a click on a card link or a box link reaches the desktop URL handler', async () => {
    const { driver } = session
    await loaded(driver)
    const gene = await controls(driver, 'gene')
    const cell = await controls(driver, 'cell')
    await type(gene.field, 'tp53')
    await click(driver, gene.search)
    await type(cell.field, 'hela')
    await type(cell.filter, '')
    await click(driver, cell.search)
    const page = await within(driver.getCurrentUrl())

    await within(driver.findElement(By.linkText('Uniprot: P04637')).click())
    await within(driver.findElement(By.css('.col-6:nth-child(2) .results h4 a')).click())
    await eventually(() => session.opened().length >= 2, 'the handler to receive both addresses', 10_000).catch(() => {})
    assert.deepEqual(session.opened().sort(), [
      'https://www.proteinatlas.org/ENSG00000141510-TP53',
      'https://www.uniprot.org/uniprotkb/P04637/entry',
    ])
    assert.equal(await within(driver.getCurrentUrl()), page, 'the page stays')
  })
})

describe('the explorer when the seventh data file is missing', () => {
  let session
  before(async () => {
    session = await startSession(display.display, { data: dataFiles({ without: ['synonym_dict'] }) })
  })
  after(() => session?.end())

  test('shows the failure in both panes and searching stays disabled', async () => {
    const { driver, folder } = session
    const failure = `Could not load ./assets/synonym_dict.json: failed to open file at path: ${join(folder.dir, 'assets/synonym_dict.json')} with error: No such file or directory`
    const seen = await eventually(async () => {
      const now = await look(driver)
      return now.gene.failure && now
    }, 'the failure line')
    for (const [which, status] of [['gene', 'Gene DB Loaded!'], ['cell', 'Cell DB Loaded!']]) {
      assert.deepEqual(
        seen[which],
        { status, spinner: false, failure, search: false, export: false, card: null, boxes: [], links: [], titles: [] },
        `the ${which} pane`,
      )
    }
    // A pointer click on the disabled button does nothing.
    const gene = await controls(driver, 'gene')
    await type(gene.field, 'tp53')
    const { x, y } = await within(
      driver.executeScript('const r = arguments[0].getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }', gene.search),
    )
    await within(driver.actions().move({ x: Math.round(x), y: Math.round(y), origin: 'viewport' }).click().perform())
    await within(driver.executeScript('return 0'))
    const after = await look(driver)
    assert.deepEqual([after.gene.status, after.gene.boxes, after.gene.search], ['Gene DB Loaded!', [], false])
    await screenshot(driver, 'explorer-missing-file')
  })
})

describe('the explorer on a generated data set', () => {
  let session
  let files
  before(async () => {
    const dir = mkdtempSync(join(tmpdir(), 'pendrel-sample-'))
    try {
      execFileSync(process.execPath, [
        fileURLToPath(new URL('../scripts/make-sample-data.mjs', import.meta.url)),
        '--out', dir, '--genes', '40', '--cells', '8',
      ])
      const data = Object.fromEntries(readdirSync(dir).map((name) => [name, readFileSync(join(dir, name))]))
      files = Object.fromEntries(Object.entries(data).map(([name, bytes]) => [name, JSON.parse(bytes)]))
      session = await startSession(display.display, { data })
    } finally {
      rmSync(dir, { recursive: true, force: true })
    }
  })
  after(() => session?.end())

  test('a gene by one of its aliases and a cell line with a blank in its name', async () => {
    const { driver } = session
    await loaded(driver)
    const byGene = files['tobrin_by_gene.json']
    const details = files['tobrin_celllines_details.json']
    const alias = Object.entries(files['synonym_dict.json']).find(([, key]) => key === 'tp53')[0]
    const cells = new Map(byGene.tp53.cells.map((row) => [row.cell, row.ntpm]))
    const described = [...cells.keys()].filter((cell) => Object.hasOwn(details, cell))

    const gene = await controls(driver, 'gene')
    await type(gene.field, alias.toUpperCase())
    await click(driver, gene.search)
    const seen = (await look(driver)).gene
    assert.equal(seen.status, `${cells.size} results found for tp53 , ${described.length} filtered results`)
    assert.equal(seen.card.lines[0], 'TP53')
    assert.deepEqual(seen.boxes.map((b) => b[0]).sort(), described.map((c) => c.toUpperCase()).sort())
    const shown = seen.boxes.map((b) => Number(b[1]))
    assert.deepEqual(shown, [...shown].sort((a, b) => b - a), 'strongest first')

    const name = Object.keys(files['tobrin_by_cell.json']).find((key) => key.includes(' '))
    const genes = new Set(files['tobrin_by_cell.json'][name].genes.map((row) => row.gene))
    const cell = await controls(driver, 'cell')
    await type(cell.field, `  ${name.toUpperCase()} `)
    await click(driver, cell.search)
    const inCell = (await look(driver)).cell
    assert.equal(inCell.status, `${genes.size} results found for ${name} ${genes.size} filtered results`)
    // the boxes in and near the view: the line's strongest genes, strongest first
    const strength = new Map(files['tobrin_by_cell.json'][name].genes.map((row) => [row.gene_name.toUpperCase(), row.ntpm]))
    const drawn = inCell.boxes.map((b) => Number(b[1]))
    assert.ok(inCell.boxes.length > 0 && inCell.boxes.length <= genes.size, `${inCell.boxes.length} boxes`)
    assert.ok(inCell.boxes.every((b) => strength.has(b[0])), 'boxes of the line\'s genes')
    assert.deepEqual(drawn, [...drawn].sort((a, b) => b - a), 'strongest first')
    assert.equal(drawn[0], Math.max(...strength.values()))
  })
})

describe('the explorer on a long result list', () => {
  // One cell line of 3,000 genes, strongest first as written; every tenth gene's name holds "k".
  const GENES = Array.from({ length: 3000 }, (_, i) => ({
    gene: `ENSG${String(i).padStart(5, '0')}`, gene_name: i % 10 === 0 ? `KIN${i}` : `G${i}`, ntpm: 3000 - i,
  }))
  const names = (rows) => rows.map((row) => row.gene_name.toUpperCase())
  // 800 cell lines of mixed-case names, every fifth with a box of several lines; a gene measured
  // in all of them, written in a scrambled order, whose card's description wraps over many lines;
  // and a gene of three in four of them, in the opposite order, that has no annotation (no card).
  const LINES = Array.from({ length: 800 }, (_, i) => `Line-${String(i).padStart(3, '0')}`)
  const WIDE = LINES.map((cell, i) => ({ cell, ntpm: 800 - i + 0.5 }))
  const NARROW = LINES.map((cell, i) => ({ cell, ntpm: i + 0.25 })).filter((_, i) => i % 4 !== 0).reverse()
  const scrambled = (rows) => rows.map((_, k) => rows[(k * 7) % rows.length])
  const boxTitles = (rows) => rows.map((row) => `${row.cell.toUpperCase()} ${row.ntpm}`)
  let session
  before(async () => {
    const data = Object.fromEntries(Object.entries(DATA).map(([name, value]) => [`${name}.json`, JSON.stringify(value)]))
    data['tobrin_by_cell.json'] = JSON.stringify({ ...DATA.tobrin_by_cell, long: { genes: GENES } })
    data['tobrin_by_gene.json'] = JSON.stringify({
      ...DATA.tobrin_by_gene, widegene: { cells: scrambled(WIDE) }, narrowgene: { cells: scrambled(NARROW) },
    })
    data['tobrin_celllines_details.json'] = JSON.stringify({
      ...DATA.tobrin_celllines_details,
      ...Object.fromEntries(LINES.map((cell, i) => [cell, i % 5
        ? { category: [], part: [] }
        : { category: ['Cancer', 'Lymphoma'], part: ['Blood', 'Bone marrow', 'Lymph node'] }])),
    })
    // boxes of unlike heights, as real ones are: every third description runs over several lines
    const described = Object.fromEntries(GENES.map((row, i) => [row.gene_name, {
      synonyms: `${row.gene_name},ALIAS${i}`, description: i % 3 ? `protein ${i}` : `a protein whose name runs long ${i} `.repeat(8),
      ensemble: row.gene, name: row.gene_name, uniprot: `Q${i}`,
    }]))
    const widegene = {
      synonyms: 'WIDEGENE,WG1', description: 'a gene whose description runs on over many lines of its card '.repeat(30),
      ensemble: 'ENSG90000000001', name: 'WIDEGENE', uniprot: 'Q90001',
    }
    data['atlas_dict.json'] = JSON.stringify({ ...DATA.atlas_dict, ...described, widegene })
    session = await startSession(display.display, { data })
    // the walk over the whole list runs in one script
    await session.driver.manage().setTimeouts({ script: 120_000 })
  })
  after(() => session?.end())

  // A box's title: the cell pane's the gene's name, the gene pane's the cell line and the nTPM.
  const TITLES = {
    cell: `[...list.querySelectorAll(':scope > div h4 > a')].map((a) => a.textContent)`,
    gene: `[...list.children].map((box) => [...box.querySelectorAll('h4')].map((h) => h.textContent.trim()).join(' '))`,
  }
  // A pane (`which`) right after `act` (a script run in the page), once its boxes have stopped
  // changing: its status, whether Export is enabled, the box titles, whether the boxes cover all
  // of the list that the window's view shows, and the height of the gene card (null when none).
  const pane = (which) => `${IN_PAGE}
    const chosen = explorerPane('${which}')
    const { column, field, filter, search, exportButton } = chosen
    const list = chosen.results
    const type = fill
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()))
    const titles = () => ${TITLES[which]}
    // The list's part in the view, from its first row to its last: the block without its own
    // padding, but with the height it keeps for the rows not drawn (\`--above\`, \`--below\`).
    const covered = () => {
      const style = getComputedStyle(list), rect = list.getBoundingClientRect()
      const kept = (edge) => parseFloat(list.style.getPropertyValue(edge)) || 0
      const top = Math.max(0, rect.top + parseFloat(style.paddingTop) - kept('--above'))
      const bottom = Math.min(innerHeight, rect.bottom - parseFloat(style.paddingBottom) + kept('--below'))
      if (top >= bottom) return true
      const boxes = list.children
      return boxes.length > 0 && boxes[0].getBoundingClientRect().top <= top + 0.5 && boxes[boxes.length - 1].getBoundingClientRect().bottom >= bottom - 0.5
    }
    // the boxes once they are the same over two frames
    const still = async () => {
      let last = titles().join()
      for (let i = 0; i < 20; i++) {
        await frame()
        const now = titles().join()
        if (now === last) return
        last = now
      }
      throw new Error('the boxes keep changing')
    }
    const seen = () => ({ status: column.querySelector('p').innerText.trim(), export: !exportButton.disabled,
      boxes: titles(), covered: covered(), y: scrollY, end: document.documentElement.scrollHeight - innerHeight,
      card: chosen.card ? chosen.card.getBoundingClientRect().height : null })`
  const settled = (driver, act, which = 'cell') => within(driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1]
    ${pane(which)}
    ;(async () => { ${act}; await frame(); await still(); return seen() })().then(done, (e) => done({ error: String(e) }))`))
  // The pane from the top of the page to its end, a screen at a time.
  const walkDown = (driver, which) => within(driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1]
    ${pane(which)}
    ;(async () => {
      const views = []
      for (let y = 0; ; y += innerHeight) {
        window.scrollTo({ top: y, behavior: 'instant' })
        await frame(); await still()
        views.push(seen())
        if (scrollY >= document.documentElement.scrollHeight - innerHeight - 1) return views
      }
    })().then(done, (e) => done([{ error: String(e) }]))`), 120_000)
  // The boxes shown must be one run of the list's rows, in its order, covering the view.
  const runOf = (list, shown) => {
    assert.ok(shown.covered, `the boxes cover the view at ${shown.y}`)
    const from = list.indexOf(shown.boxes[0])
    assert.ok(from >= 0, `${shown.boxes[0]} is a row of the list`)
    assert.deepEqual(shown.boxes, list.slice(from, from + shown.boxes.length))
    return from
  }
  // Each view of a walk is a run of the list, none begins past the rows already seen, and the
  // walk reaches every row of the list in order.
  const reachesAll = (list, walk) => {
    const reached = []
    for (const view of walk) {
      const from = runOf(list, view)
      assert.ok(from <= reached.length, `no row skipped before ${view.boxes[0]}`)
      for (let i = reached.length - from; i < view.boxes.length; i++) reached.push(view.boxes[i])
    }
    assert.deepEqual(reached, list)
  }

  test('scrolling the window from top to bottom reaches every row in order, with the count and Export exact', async () => {
    const { driver } = session
    await loaded(driver)
    const all = names(GENES)
    const first = await settled(driver, `window.scrollTo({ top: 0, behavior: 'instant' }); type(field, 'long'); search.click()`)
    assert.equal(first.status, '3000 results found for long 3000 filtered results')
    assert.equal(first.export, true)
    assert.equal(runOf(all, first), 0)
    assert.ok(first.boxes.length < 100, `only the boxes near the view are drawn: ${first.boxes.length}`)

    // the keys a user scrolls with go all the way over boxes not measured yet: End to the end of
    // the page as it was laid out (the boxes measured on the way may make it longer: pressed again,
    // it goes on from there), Home to the top
    await within(driver.executeScript('document.activeElement?.blur()'))
    const press = async (key) => {
      await within(driver.actions().sendKeys(key).perform())
      // until the scroll has ended and the boxes there are drawn
      let last = null
      return eventually(async () => {
        const now = await settled(driver, 'await new Promise((r) => setTimeout(r, 200))')
        const same = last !== null && now.y === last.y && now.end === last.end
        last = now
        return same && now
      }, 'the scroll to end')
    }
    let end = null
    for (let presses = 1; presses <= 3 && end === null; presses++) {
      const now = await press(Key.END)
      assert.ok(now.y > 0.9 * now.end, `End went on to ${now.y} of ${now.end}`)
      if (now.boxes.at(-1) === all.at(-1)) end = now
    }
    assert.ok(end, 'End shows the last row')
    runOf(all, end)
    const home = await press(Key.HOME)
    assert.equal(home.y, 0)
    assert.equal(runOf(all, home), 0)

    // a screen at a time, as far as the page goes
    const walk = await walkDown(driver, 'cell')
    reachesAll(all, walk)
    assert.equal(walk.at(-1).status, '3000 results found for long 3000 filtered results')
  })

  test('a keystroke or a search leaves exactly the new list, wherever the window stands', async () => {
    const { driver } = session
    await loaded(driver)
    const all = names(GENES)
    const narrowed = names(GENES.filter((row) => row.gene_name.includes('K')))
    await settled(driver, `type(filter, ''); type(field, 'long'); search.click()`)
    const middle = await settled(driver, `window.scrollTo({ top: (document.documentElement.scrollHeight - innerHeight) / 4, behavior: 'instant' })`)
    assert.ok(runOf(all, middle) > 0)

    const k = await settled(driver, `type(filter, 'k')`)
    assert.equal(k.status, `3000 results found for long ${narrowed.length} filtered results`)
    runOf(narrowed, k)
    // emptied and typed again between two frames
    const again = await settled(driver, `type(filter, ''); await frame(); type(filter, 'k')`)
    assert.equal(again.status, `3000 results found for long ${narrowed.length} filtered results`)
    runOf(narrowed, again)
    const cleared = await settled(driver, `type(filter, '')`)
    runOf(all, cleared)

    // a filter that matches nothing: no box, no count, Export still enabled
    const none = await settled(driver, `type(filter, 'xq')`)
    assert.deepEqual([none.status, none.boxes, none.export], ['3000 results found for long', [], true])

    // a new search
    const hela = await settled(driver, `type(filter, ''); await frame(); type(field, 'hela'); search.click()`)
    assert.deepEqual(hela.boxes, ['TP53', 'ORPHAN1', 'KRAS', 'NRAS'])
    assert.equal(hela.status, '4 results found for hela 4 filtered results')
  })

  test('the gene pane\'s list under a card that changes height: every row in order, and the view covered', async () => {
    const { driver } = session
    await loaded(driver)
    const wide = boxTitles(WIDE)
    const narrow = boxTitles(NARROW)
    // the cell pane holds nothing: the page is as long as the gene pane
    await settled(driver, `type(field, ''); search.click()`)
    const first = await settled(driver, `window.scrollTo({ top: 0, behavior: 'instant' }); type(filter, ''); type(field, 'WideGene'); search.click()`, 'gene')
    assert.equal(first.status, '800 results found for widegene , 800 filtered results')
    assert.ok(first.card > 400, `the card is tall: ${first.card} px`)
    assert.equal(runOf(wide, first), 0)
    assert.ok(first.boxes.length < 100, `only the boxes near the view are drawn: ${first.boxes.length}`)

    const walk = await walkDown(driver, 'gene')
    reachesAll(wide, walk)

    // a search from the middle of the page: the card goes, the list moves up by its height
    const middle = await settled(driver, `window.scrollTo({ top: (document.documentElement.scrollHeight - innerHeight) / 2, behavior: 'instant' })`, 'gene')
    assert.ok(runOf(wide, middle) > 0)
    const next = await settled(driver, `type(field, 'narrowgene'); search.click()`, 'gene')
    assert.equal(next.status, '600 results found for narrowgene , 600 filtered results')
    assert.equal(next.card, null)
    runOf(narrow, next)

    // to the end of the page, again while the boxes measured on the way make it longer
    let end = null
    for (let tries = 1; tries <= 3 && end === null; tries++) {
      const now = await settled(driver, `window.scrollTo({ top: document.documentElement.scrollHeight, behavior: 'instant' })`, 'gene')
      runOf(narrow, now)
      if (now.boxes.at(-1) === narrow.at(-1)) end = now
    }
    assert.ok(end, 'the end of the page shows the last row')
  })

  test('a narrower window wraps the gene card over more lines: the list moves down and stays covered', async () => {
    const { driver } = session
    await loaded(driver)
    const wide = boxTitles(WIDE)
    await settled(driver, `type(field, ''); search.click()`)
    const before = await settled(driver, `type(filter, ''); type(field, 'widegene'); search.click(); await frame()
      window.scrollTo({ top: (document.documentElement.scrollHeight - innerHeight) / 2, behavior: 'instant' })`, 'gene')
    const win = driver.manage().window()
    const size = await within(win.getRect())
    try {
      await within(win.setRect({ width: 600, height: size.height }))
      const narrowed = await eventually(async () => {
        const now = await settled(driver, 'await new Promise((r) => setTimeout(r, 100))', 'gene')
        return now.card > before.card + 300 && now
      }, 'the card to wrap in the narrower window')
      assert.ok(runOf(wide, narrowed) > 0)
      reachesAll(wide, await walkDown(driver, 'gene'))
    } finally {
      await within(win.setRect({ width: size.width, height: size.height }))
    }
  })
})
