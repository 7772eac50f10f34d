// @vitest-environment jsdom
// GeneExplorer mounted on its own, with the bridge module replaced by fakes over in-memory files.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createApp, isProxy, nextTick } from 'vue'
import GeneExplorer from '../src/components/GeneExplorer.vue'
import * as bridge from '../src/bridge.js'
import { BOX_PX, installLayout, scrollWindowTo } from './jsdom-layout.js'

vi.mock('../src/bridge.js', () => ({
  invoke: vi.fn(),
  resolveResource: vi.fn(),
  loadTextFile: vi.fn(),
  showSaveDialog: vi.fn(),
  saveTextFile: vi.fn(),
}))

const ORDER = [
  'tobrin_by_cell.json',
  'tobrin_by_gene.json',
  'all_rna_cell_lines.json',
  'found_cellines.json',
  'tobrin_cell_names.json',
  'atlas_dict.json',
  'synonym_dict.json',
  'tobrin_celllines_details.json',
]
const RESOURCE = '/opt/pendrel/'

const DATA = {
  'tobrin_by_cell.json': {
    hela: {
      genes: [
        { gene: 'ensg1', gene_name: 'TP53', ntpm: 12.5 },
        { gene: 'ensg9', gene_name: 'Orphan1', ntpm: 3 },
      ],
    },
  },
  'tobrin_by_gene.json': {
    tp53: {
      cells: [
        { cell: 'HeLa', ntpm: 12.5 },
        { cell: 'Jurkat', ntpm: 7 }, // no details: counted, not shown
        { cell: 'A-549', ntpm: 3 },
        { cell: 'K562', ntpm: 0.1 + 0.2 },
      ],
    },
  },
  'all_rna_cell_lines.json': ['HeLa', 'A-549'],
  'found_cellines.json': ['HeLa'],
  'tobrin_cell_names.json': ['HeLa', 'A-549', 'K562'],
  'atlas_dict.json': {
    tp53: { synonyms: 'TP53,P53', description: 'tumor protein p53', ensemble: 'ENSG00000141510', name: 'TP53', uniprot: 'P04637' },
    TP53: { synonyms: 'TP53,P53', description: 'tumor protein p53', ensemble: 'ENSG00000141510', name: 'TP53', uniprot: 'P04637' },
  },
  'synonym_dict.json': { p53: 'tp53' },
  'tobrin_celllines_details.json': {
    HeLa: { category: ['Cancer', 'Cervical cancer'], part: ['Cervix', 'Uterus'] },
    'A-549': { category: ['Cancer'], part: ['Lung'] },
    K562: { category: [], part: [] },
  },
}

let host
let app
let vm
let pending // file name -> release function, for reads held back

// Reads answer at once from DATA, except the names in `held`, which wait until released, and
// those in `failing`, which reject with the given value.
function fakeFiles({ held = [], failing = {}, texts = {} } = {}) {
  pending = {}
  bridge.resolveResource.mockImplementation(async (path) => RESOURCE + path.replace(/^\.\//, ''))
  bridge.loadTextFile.mockImplementation((path) => {
    const name = path.slice(`${RESOURCE}assets/`.length)
    if (name in failing) return Promise.reject(failing[name])
    const text = texts[name] ?? JSON.stringify(DATA[name])
    if (!held.includes(name)) return Promise.resolve(text)
    return new Promise((resolve) => (pending[name] = () => resolve(text)))
  })
}

const settle = async () => {
  await new Promise((resolve) => setTimeout(resolve))
  await nextTick()
}

function mount() {
  host = document.createElement('div')
  document.body.append(host)
  app = createApp(GeneExplorer)
  vm = app.mount(host)
}

beforeEach(() => {
  installLayout()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  app?.unmount()
  host?.remove()
  vi.restoreAllMocks()
  vi.clearAllMocks()
})

// The view, pane by pane.
const panes = () => host.querySelectorAll(':scope > .container > .row > div')
const pane = (which) => panes()[which === 'gene' ? 0 : 1]
const controls = (which) => {
  const p = pane(which)
  const [search, exportButton] = p.querySelectorAll(':scope > .row button')
  const [field, filter] = p.querySelectorAll(':scope > .row input')
  return { search, exportButton, field, filter }
}
const statusBlock = (which) => pane(which).querySelector(':scope > .row > div:nth-child(3)')
const status = (which) => statusBlock(which).querySelector('p').textContent
const spinning = (which) => statusBlock(which).querySelector('p > i.fa-solid.fa-spinner.fa-spin-pulse.me-1') !== null
const failureLine = (which) => statusBlock(which).querySelector('p.text-danger')?.textContent ?? null
const boxes = (which) => [...pane(which).querySelectorAll('.results > div')]
const card = () => pane('gene').querySelector(':scope > .bg-white.my-4.p-3')
const link = (a) => ({ text: a.textContent, href: a.getAttribute('href'), target: a.getAttribute('target') })
const buttons = () => {
  const gene = controls('gene')
  const cell = controls('cell')
  return {
    geneSearch: !gene.search.disabled,
    geneExport: !gene.exportButton.disabled,
    cellSearch: !cell.search.disabled,
    cellExport: !cell.exportButton.disabled,
  }
}

async function type(input, text) {
  input.value = text
  input.dispatchEvent(new Event('input'))
  await nextTick()
}

async function click(button) {
  button.click()
  await settle()
}

async function loaded() {
  fakeFiles()
  mount()
  await settle()
  expect(buttons().geneSearch).toBe(true)
}

describe('loading', () => {
  it('loads the eight files in order, in two status stages, and enables searching after the last', async () => {
    fakeFiles({ held: ORDER })
    mount()
    expect(console.log).toHaveBeenCalledWith('Loading DBs')
    expect(GeneExplorer.components.AutoComplete).toBeDefined()
    expect(host.querySelector('[class*="p-autocomplete"]')).toBeNull()

    const stages = []
    const look = () => ({
      gene: [status('gene'), spinning('gene')],
      cell: [status('cell'), spinning('cell')],
      ...buttons(),
    })
    for (const name of ORDER) {
      await settle()
      stages.push(look())
      // one read at a time: nothing after this file has been asked for yet
      expect(bridge.loadTextFile).toHaveBeenLastCalledWith(`${RESOURCE}assets/${name}`)
      pending[name]()
    }
    await settle()
    stages.push(look())

    const off = { geneSearch: false, geneExport: false, cellSearch: false, cellExport: false }
    const loading = { gene: ['Loading Gene DB.. ', true], cell: ['Loading Cell lines DB.. ', true], ...off }
    const cellIn = { ...loading, cell: ['Cell DB Loaded! ', false] }
    const bothIn = { ...cellIn, gene: ['Gene DB Loaded! ', false] }
    expect(stages).toEqual([loading, cellIn, bothIn, bothIn, bothIn, bothIn, bothIn, bothIn,
      { ...bothIn, geneSearch: true, cellSearch: true }])

    expect(bridge.resolveResource.mock.calls.map(([p]) => p)).toEqual(ORDER.map((n) => `./assets/${n}`))
    expect(bridge.loadTextFile).toHaveBeenCalledTimes(8)
    expect(vm.cell_details_dict).toEqual(DATA['tobrin_celllines_details.json'])
    expect(vm.tobrin_all_cell_lines).toEqual(DATA['tobrin_cell_names.json'])
    // the loaded files are held as they are, not behind deep reactive proxies
    expect(isProxy(vm.gene_dict)).toBe(false)
    expect(isProxy(vm.gene_dict.tp53)).toBe(false)
    expect(failureLine('gene')).toBeNull()
  })

  it.each([
    ['a missing seventh file', { failing: { 'synonym_dict.json': 'failed to open file at path: /opt/pendrel/assets/synonym_dict.json with error: No such file or directory (os error 2)' } },
      7, 'Gene DB Loaded! ', 'Cell DB Loaded! ',
      'Could not load ./assets/synonym_dict.json: failed to open file at path: /opt/pendrel/assets/synonym_dict.json with error: No such file or directory (os error 2)'],
    ['a refused first file', { failing: { 'tobrin_by_cell.json': 'forbidden path: /opt/pendrel/assets/tobrin_by_cell.json' } },
      1, 'Loading Gene DB.. ', 'Loading Cell lines DB.. ',
      'Could not load ./assets/tobrin_by_cell.json: forbidden path: /opt/pendrel/assets/tobrin_by_cell.json'],
    ['a second file that is no JSON', { texts: { 'tobrin_by_gene.json': '{"tp53": ' } },
      2, 'Loading Gene DB.. ', 'Cell DB Loaded! ', /^Could not load \.\/assets\/tobrin_by_gene\.json: .+/],
  ])('shows %s in both panes, stops the spinners and keeps searching disabled', async (_what, files, reads, geneText, cellText, line) => {
    fakeFiles(files)
    mount()
    await settle()
    expect(bridge.loadTextFile).toHaveBeenCalledTimes(reads) // nothing later, nothing retried
    expect(status('gene')).toBe(geneText)
    expect(status('cell')).toBe(cellText)
    expect([spinning('gene'), spinning('cell')]).toEqual([false, false])
    expect(failureLine('gene')).toMatch(line)
    expect(failureLine('cell')).toBe(failureLine('gene'))
    expect(buttons()).toEqual({ geneSearch: false, geneExport: false, cellSearch: false, cellExport: false })
    expect(console.error).toHaveBeenCalledTimes(1)
    if (files.failing) expect(console.error).toHaveBeenCalledWith(Object.values(files.failing)[0])
    await settle()
    expect(bridge.loadTextFile).toHaveBeenCalledTimes(reads)
  })
})

describe('gene pane', () => {
  it('shows the status with the filtered count, the card and the boxes of a search', async () => {
    await loaded()
    const { field, search } = controls('gene')
    await type(field, '  P53 ')
    await click(search)

    expect(status('gene')).toBe('4 results found for tp53 , 3 filtered results')
    expect(console.log.mock.calls.slice(-2)).toEqual([['found synonym p53 for tp53'], ['Searching Genes by tp53']])

    expect([...card().children].map((el) => [el.tagName, el.className, el.textContent.trim()])).toEqual([
      ['H5', '', 'TP53'],
      ['P', 'mb-1', 'Names: TP53,P53'],
      ['P', 'mb-1', 'tumor protein p53'],
      ['P', 'mb-1', 'Ensemble: ENSG00000141510'],
      ['P', 'mb-1', 'Uniprot: P04637'],
    ])
    expect([...card().querySelectorAll('a')].map(link)).toEqual([
      { text: 'Ensemble: ENSG00000141510', href: 'https://www.proteinatlas.org/ENSG00000141510-TP53', target: '_blank' },
      { text: 'Uniprot: P04637', href: 'https://www.uniprot.org/uniprotkb/P04637/entry', target: '_blank' },
    ])

    const shown = boxes('gene').map((box) => ({
      cls: box.className,
      heads: [...box.querySelectorAll('.row > .col-6 > h4')].map((h) => [h.parentElement.className, h.textContent]),
      categories: [...box.querySelectorAll(':scope > span')].map((s) => s.textContent),
      line: [...box.childNodes].filter((n) => n.nodeName === 'SPAN').map((n) => n.textContent).join(''),
      parts: [...box.querySelectorAll(':scope > p.mb-1')].map((p) => p.textContent),
    }))
    expect(shown).toEqual([
      { cls: 'bg-white border p-2', heads: [['col-6 text-start', 'HELA'], ['col-6 text-end', '12.5']],
        categories: ['Cancer', 'Cervical cancer'], line: 'CancerCervical cancer', parts: ['Cervix', 'Uterus'] },
      { cls: 'bg-white border p-2', heads: [['col-6 text-start', 'A-549'], ['col-6 text-end', '3']],
        categories: ['Cancer'], line: 'Cancer', parts: ['Lung'] },
      { cls: 'bg-white border p-2', heads: [['col-6 text-start', 'K562'], ['col-6 text-end', '0.30000000000000004']],
        categories: [], line: '', parts: [] },
    ])
    // the category texts run together: nothing stands between them
    expect(boxes('gene')[0].textContent).toContain('CancerCervical cancerCervix')
  })

  it('follows the filter, and a search that finds nothing keeps the card', async () => {
    await loaded()
    const { field, filter, search, exportButton } = controls('gene')
    await type(field, 'tp53')
    await click(search)

    await type(filter, ' EL')
    expect(status('gene')).toBe('4 results found for tp53 , 1 filtered results')
    expect(boxes('gene').map((b) => b.querySelector('h4').textContent)).toEqual(['HELA'])
    expect(exportButton.disabled).toBe(false)

    await type(filter, 'zzz')
    expect(status('gene')).toBe('4 results found for tp53 ')
    expect(boxes('gene')).toEqual([])
    expect(exportButton.disabled).toBe(true)

    await type(filter, '')
    await type(field, 'nothing')
    await click(search)
    expect(status('gene')).toBe('No results found for nothing ')
    expect(boxes('gene')).toEqual([])
    expect(card().querySelector('h5').textContent).toBe('TP53')
    expect(exportButton.disabled).toBe(true)
  })
})

describe('cell-line pane', () => {
  it('shows the status without a comma before the count, and boxes with their links', async () => {
    await loaded()
    const { field, search } = controls('cell')
    await type(field, '  HeLa ')
    await click(search)

    expect(status('cell')).toBe('2 results found for hela 2 filtered results')
    expect(console.log).toHaveBeenLastCalledWith('Searching Cells by   HeLa  1')
    const [annotated, bare] = boxes('cell')
    const lines = (box) => [...box.querySelectorAll(':scope > p.mb-1')].map((p) => p.textContent)
    expect(annotated.querySelector('.row > .col-6 > h4').textContent).toBe('TP53')
    expect(link(annotated.querySelector('h4 > a'))).toEqual({
      text: 'TP53', href: 'https://www.proteinatlas.org/ENSG1-TP53', target: '_blank',
    })
    expect(annotated.querySelector('.row > .col-6.text-end > h4').textContent).toBe('12.5')
    expect(lines(annotated)).toEqual(['tumor protein p53', 'gene synonyms: TP53,P53', 'Uniprot: P04637'])
    expect(link(annotated.querySelector(':scope > p > a'))).toEqual({
      text: 'Uniprot: P04637', href: 'https://www.uniprot.org/uniprotkb/P04637/entry', target: '_blank',
    })
    // a gene without annotation: empty lines and a bare link
    expect(link(bare.querySelector('h4 > a'))).toEqual({
      text: 'ORPHAN1', href: 'https://www.proteinatlas.org/ENSG9-ORPHAN1', target: '_blank',
    })
    expect(lines(bare)).toEqual(['', 'gene synonyms: ', 'Uniprot: '])
    expect(bare.querySelector(':scope > p > a').getAttribute('target')).toBe('_blank')
  })

  it('keeps Export enabled when its filter matches nothing, and drops the count', async () => {
    await loaded()
    const { field, filter, search, exportButton } = controls('cell')
    await type(field, 'hela')
    await click(search)
    await type(filter, 'nomatch')
    expect(status('cell')).toBe('2 results found for hela ')
    expect(boxes('cell')).toEqual([])
    expect(exportButton.disabled).toBe(false)

    await type(field, 'unknown')
    await click(search)
    expect(status('cell')).toBe('No results found for unknown ')
    expect(exportButton.disabled).toBe(true)
  })
})

describe('data of the wrong shape', () => {
  // What a box shows: its headings, its inline texts, its paragraphs and the addresses of its links.
  const shownBox = (box) => ({
    heads: [...box.querySelectorAll('h4')].map((h) => h.textContent),
    spans: [...box.querySelectorAll(':scope > span')].map((s) => s.textContent),
    lines: [...box.querySelectorAll(':scope > p')].map((p) => p.textContent),
    links: [...box.querySelectorAll('a')].map((a) => a.getAttribute('href')),
  })
  const BARE_ROW = (name, ntpm) => ({
    heads: [name, ntpm], spans: [], lines: ['', 'gene synonyms: ', 'Uniprot: '],
    links: [`https://www.proteinatlas.org/ENSG1-${name}`, 'https://www.uniprot.org/uniprotkb'],
  })

  it.each([
    // what, the files replaced, the pane searched and the text typed, its status and boxes
    ['a cell row that is a list draws no box',
      { 'tobrin_by_cell.json': '{"hela": {"genes": [[], {"gene": "ensg1", "gene_name": "X", "ntpm": 1}]}}' },
      'cell', 'hela', '1 results found for hela 1 filtered results', [BARE_ROW('X', '1')]],
    ['a by-cell file that is null holds no cell line', { 'tobrin_by_cell.json': 'null' },
      'cell', 'hela', 'No results found for hela ', []],
    ['a category or part that is no list draws no entries',
      { 'tobrin_celllines_details.json': JSON.stringify({
        HeLa: { category: ['Cancer'], part: 2000 }, 'A-549': { category: 'Lung', part: 'Lung' }, K562: { category: 2 ** 32, part: ['Blood'] },
      }) },
      'gene', 'tp53', '4 results found for tp53 , 3 filtered results', [
        { heads: ['HELA', '12.5'], spans: ['Cancer'], lines: [], links: [] },
        { heads: ['A-549', '3'], spans: [], lines: [], links: [] },
        { heads: ['K562', '0.30000000000000004'], spans: [], lines: ['Blood'], links: [] },
      ]],
  ])('%s', async (_what, texts, which, typed, statusText, shown) => {
    fakeFiles({ texts })
    mount()
    await settle()
    const { field, search } = controls(which)
    await type(field, typed)
    await click(search)
    expect(status(which)).toBe(statusText)
    expect(boxes(which).map(shownBox)).toEqual(shown)
    expect(console.error).not.toHaveBeenCalled()
  })
})

describe('fields', () => {
  it('start a search only by the button: Enter does nothing', async () => {
    await loaded()
    const { field } = controls('gene')
    await type(field, 'tp53')
    for (const type of ['keydown', 'keypress', 'keyup']) {
      field.dispatchEvent(new KeyboardEvent(type, { key: 'Enter', code: 'Enter', bubbles: true }))
    }
    await settle()
    expect(status('gene')).toBe('Gene DB Loaded! ')
    expect(vm.gene_search).toBe('tp53')
  })

  it('write the whole text untrimmed, and text being composed only when the composition ends', async () => {
    await loaded()
    const { filter } = controls('cell')
    filter.dispatchEvent(new Event('compositionstart'))
    await type(filter, ' ｋ')
    expect(vm.filter_by_gene).toBe('')
    filter.dispatchEvent(new Event('compositionend'))
    await nextTick()
    expect(vm.filter_by_gene).toBe(' ｋ')
  })
})

describe('export', () => {
  const GENE_CSV =
    'cell-line;nTPM;Part;Category\n' +
    'HeLa;12.50;Cervix Uterus;Cancer Cervical cancer\n' +
    'A-549;3.00;Lung;Cancer\n' +
    'K562;0.30;;\n'
  const DIALOG = (defaultPath) => ({ defaultPath, filters: [{ name: 'CSV', extensions: ['csv', 'txt'] }] })

  async function geneSearched(typed = 'tp53') {
    await loaded()
    const { field, search } = controls('gene')
    await type(field, typed)
    await click(search)
    console.log.mockClear()
  }

  it('writes the narrowed gene list where the dialog says, logging the text after each row', async () => {
    await geneSearched(' TP53 ')
    bridge.showSaveDialog.mockResolvedValueOnce('/home/u/out put.csv')
    bridge.saveTextFile.mockResolvedValueOnce(undefined)
    await click(controls('gene').exportButton)

    expect(bridge.showSaveDialog).toHaveBeenCalledWith(DIALOG(' TP53 .csv'))
    expect(bridge.saveTextFile.mock.calls).toEqual([['/home/u/out put.csv', GENE_CSV]])
    const lines = GENE_CSV.split('\n')
    expect(console.log.mock.calls).toEqual([1, 2, 3].map((n) => [`${lines.slice(0, n + 1).join('\n')}\n`]))
    expect(status('gene')).toBe('done! , 3 filtered results')
  })

  it('proposes the field as it reads at the click and writes nothing when the dialog is cancelled', async () => {
    await geneSearched()
    await type(controls('gene').field, '')
    bridge.showSaveDialog.mockResolvedValueOnce(null)
    await click(controls('gene').exportButton)
    expect(bridge.showSaveDialog).toHaveBeenCalledWith(DIALOG('.csv'))
    expect(bridge.saveTextFile).not.toHaveBeenCalled()
    expect(status('gene')).toBe('done! , 3 filtered results')
    expect(console.error).not.toHaveBeenCalled()
  })

  it.each([
    ['the write', 'failed to write bytes to file at path: /full/x.csv with error: No space left on device (os error 28)'],
    ['the dialog', 'the dialog could not be shown'],
  ])('shows a failure of %s in the status in place of "done!"', async (step, error) => {
    await geneSearched()
    if (step === 'the write') {
      bridge.showSaveDialog.mockResolvedValueOnce('/full/x.csv')
      bridge.saveTextFile.mockRejectedValueOnce(error)
    } else {
      bridge.showSaveDialog.mockRejectedValueOnce(error)
    }
    await click(controls('gene').exportButton)
    expect(status('gene')).toBe(`Export failed: ${error} , 3 filtered results`)
    expect(console.error).toHaveBeenCalledWith(error)
  })

  it('writes the header alone for a cell list that its filter empties', async () => {
    await loaded()
    const { field, filter, search, exportButton } = controls('cell')
    await type(field, 'HeLa')
    await click(search)
    await type(filter, 'nomatch')
    bridge.showSaveDialog.mockResolvedValueOnce('/tmp/hela.csv')
    await click(exportButton)
    expect(bridge.showSaveDialog).toHaveBeenCalledWith(DIALOG('HeLa.csv'))
    expect(bridge.saveTextFile.mock.calls).toEqual([['/tmp/hela.csv', 'gene;gene-name;nTPM;Uniprot;Synonyms\n']])
    expect(status('cell')).toBe('done! ')
  })
})

describe('long lists', () => {
  // A cell line of many genes, strongest first by construction; every tenth gene's name holds "k".
  const GENES = 1500
  const bigLine = () => ({
    big: {
      genes: Array.from({ length: GENES }, (_, i) => ({
        gene: `ensg${i}`, gene_name: i % 10 === 0 ? `KIN${i}` : `G${i}`, ntpm: GENES - i,
      })),
    },
    small: { genes: [{ gene: 'ensg3', gene_name: 'G3', ntpm: 1 }, { gene: 'ensg7', gene_name: 'G7', ntpm: 2 }] },
  })
  const names = (which) => boxes(which).map((box) => box.querySelector('h4').textContent)
  const upperNames = (rows) => rows.map((row) => row.gene_name.toUpperCase())
  const allRows = () => upperNames(bigLine().big.genes)
  const withK = () => allRows().filter((name) => name.includes('K'))
  const block = () => pane('cell').querySelector('.results')
  // The height the list's block keeps for the rows above and below the boxes drawn.
  const spare = (side) => parseFloat(block().style.getPropertyValue(side === 'above' ? '--above' : '--below'))

  // Where the boxes shown stand in `list`: they must be one run of its rows, in its order, with
  // the height of the rows before and after them kept in the block: each row at its box's
  // measured height once drawn, else at the height that the list assumes (learnt from the first
  // list shown), so between the two for a run of rows.
  let assumed
  function runIn(list) {
    const shown = names('cell')
    const from = list.indexOf(shown[0])
    const to = from + shown.length
    expect(shown.length).toBeGreaterThan(0)
    expect(shown).toEqual(list.slice(from, to))
    assumed ??= Math.round(spare('below') / (list.length - to))
    const [low, high] = [Math.min(BOX_PX, assumed), Math.max(BOX_PX, assumed)]
    for (const [kept, rows] of [[spare('above'), from], [spare('below'), list.length - to]]) {
      expect(kept).toBeGreaterThanOrEqual(rows * low)
      expect(kept).toBeLessThanOrEqual(rows * high)
    }
    return { from, to, top: spare('above'), bottom: spare('above') + shown.length * BOX_PX }
  }

  async function scrolled(y) {
    scrollWindowTo(y)
    await settle()
  }

  async function searchedBig() {
    assumed = undefined
    fakeFiles({ texts: { 'tobrin_by_cell.json': JSON.stringify(bigLine()) } })
    mount()
    await settle()
    const { field, search } = controls('cell')
    await type(field, 'big')
    await click(search)
    await settle()
  }

  // A keystroke, and its boxes measured.
  async function typed(input, text) {
    await type(input, text)
    await settle()
  }

  it('draws the boxes in and near the view; scrolling the window reaches every row in order; count and Export stay exact', async () => {
    await searchedBig()
    const first = runIn(allRows())
    expect(first.from).toBe(0)
    // a screenful and a few more, not the list
    expect(first.to).toBeGreaterThan(window.innerHeight / BOX_PX)
    expect(first.to).toBeLessThan(40)
    expect(status('cell')).toBe(`${GENES} results found for big ${GENES} filtered results`)
    expect(controls('cell').exportButton.disabled).toBe(false)

    // the export takes the whole list, whatever is drawn
    bridge.showSaveDialog.mockResolvedValueOnce('/tmp/big.csv')
    await click(controls('cell').exportButton)
    expect(bridge.saveTextFile.mock.calls[0][1].split('\n')).toHaveLength(GENES + 2)
    expect(status('cell')).toBe(`done! ${GENES} filtered results`)

    // a screen at a time from the top to the bottom: each view holds the rows it stands over,
    // and together they are the whole list, in order
    const seen = []
    for (let y = 0; y < GENES * BOX_PX; y += window.innerHeight) {
      await scrolled(y)
      const { from, to, top, bottom } = runIn(allRows())
      expect(top).toBeLessThanOrEqual(y)
      if (to < GENES) expect(bottom).toBeGreaterThanOrEqual(y + window.innerHeight)
      for (let i = from; i < to; i++) if (i >= seen.length) seen.push(allRows()[i])
    }
    expect(seen).toEqual(allRows())
    // and back to the top
    await scrolled(0)
    expect(runIn(allRows()).from).toBe(0)
  })

  it('leaves exactly the new list after a keystroke or a search, wherever the window stands', async () => {
    await searchedBig()
    await scrolled(50 * BOX_PX)
    runIn(allRows())
    const { filter, field, search } = controls('cell')

    await typed(filter, 'k')
    expect(runIn(withK()).from).toBeGreaterThan(0)
    expect(status('cell')).toBe(`${GENES} results found for big ${withK().length} filtered results`)

    await typed(filter, '')
    const all = runIn(allRows())
    expect(all.top).toBeLessThanOrEqual(50 * BOX_PX)
    expect(all.bottom).toBeGreaterThan(50 * BOX_PX + window.innerHeight)

    // a keystroke that matches nothing: no box, no count, Export still enabled
    await typed(filter, 'x')
    await typed(filter, 'xq')
    expect(boxes('cell')).toEqual([])
    expect(status('cell')).toBe(`${GENES} results found for big `)
    expect(controls('cell').exportButton.disabled).toBe(false)

    await typed(filter, '')
    await type(field, 'small')
    await click(search)
    // the page is now as short as the list: the window stands at its top
    await scrolled(0)
    expect(names('cell')).toEqual(['G7', 'G3'])
    expect(status('cell')).toBe('2 results found for small 2 filtered results')
  })

  it('keeps the boxes of rows that stay in view when a filter is cleared', async () => {
    await searchedBig()
    await typed(controls('cell').filter, 'k')
    const before = boxes('cell')
    expect(names('cell').slice(0, 2)).toEqual(['KIN0', 'KIN10'])
    await typed(controls('cell').filter, '')
    runIn(allRows())
    // the same elements, not new ones
    const after = boxes('cell')
    expect(after[0]).toBe(before[0])
    expect(after[10]).toBe(before[1])
  })

  it('stops following the window when the view goes', async () => {
    const listening = new Map()
    const add = vi.spyOn(window, 'addEventListener')
    const remove = vi.spyOn(window, 'removeEventListener')
    await searchedBig()
    for (const [type, listener] of add.mock.calls) listening.set(listener, type)
    for (const [, listener] of remove.mock.calls) listening.delete(listener)
    expect([...listening.values()]).toContain('scroll')
    app.unmount()
    app = null
    for (const [, listener] of remove.mock.calls) listening.delete(listener)
    expect([...listening.values()].filter((type) => type === 'scroll' || type === 'resize')).toEqual([])
  })
})
