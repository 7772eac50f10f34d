// The two searches over small hand-made dictionaries.
import { describe, expect, it } from 'vitest'
import { enrichCells, enrichGenes, lastRowPer, searchCells, searchGenes, searchKey } from '../src/explorer/search.js'
import { cellCsv, geneCsv } from '../src/explorer/csv.js'

const cells = (...pairs) => pairs.map(([cell, ntpm]) => ({ cell, ntpm }))
const names = (rows, field = 'cell') => rows.map((r) => `${r[field]} ${r.ntpm}`)

const details = {
  HeLa: { category: ['Cancer', 'Cervical cancer'], part: ['Cervix', 'Uterus'] },
  'A-549': { category: ['Cancer'], part: ['Lung'] },
  K562: { category: [], part: [] },
  Jurkat: { category: ['Leukemia'], part: ['Blood'] },
}

// A fresh set of dictionaries for each search: the searches enrich the rows they return in place.
function geneData() {
  return {
    gene_dict: {
      tp53: { cells: cells(['HeLa', 3], ['A-549', 7.5], ['K562', 3], ['Jurkat', 1]) },
      kras: { cells: cells(['HeLa', 2]) },
      nras: { cells: cells(['A-549', 9]) },
      orphan: { cells: cells(['K562', 4]) },
      // measured in cell lines that the details file partly leaves out
      myc: { cells: cells(['HeLa', 1], ['Unlisted-1', 8], ['A-549', 2], ['Unlisted-2', 5]) },
    },
    gene_synonyms: {
      p53: 'tp53',
      kras: 'nras', // an official symbol listed as another gene's alias
      lost: 'gone', // points at no gene
      padded: ' TP53', // the target is taken as it stands
    },
    cell_details_dict: details,
    atlas_dict: {
      tp53: { synonyms: 'TP53,P53', description: 'tumor protein p53', ensemble: 'ENSG00000141510', name: 'TP53', uniprot: 'P04637' },
      kras: { synonyms: 'KRAS', description: 'KRAS proto-oncogene', ensemble: 'ENSG00000133703', name: 'KRAS', uniprot: 'P01116' },
      nras: { synonyms: 'NRAS,KRAS', description: 'NRAS proto-oncogene', ensemble: 'ENSG00000213281', name: 'NRAS', uniprot: 'P01111' },
    },
  }
}

describe('searchKey', () => {
  it.each([
    ['  TP53\t\n', 'tp53'],
    ['\u00a0\u3000\ufeffEgfr\u2028', 'egfr'], // no-break, ideographic and zero-width no-break spaces, line separator
    ['ÄRZTE İ ΟΔΟΣ', 'ärzte i̇ οδος'], // Unicode default lower-casing, not ASCII-only nor by locale
    ['', ''],
  ])('%j -> %j', (typed, key) => {
    expect(searchKey(typed)).toBe(key)
  })
})

describe('lastRowPer', () => {
  it.each([
    ['keeps the last row of a repeated key, where the last rows stood',
      cells(['A', 1], ['B', 5], ['A', 3], ['C', 5], ['B', 2], ['A', 4]), ['C 5', 'B 2', 'A 4']],
    ['compares keys exactly, case included', cells(['hela', 1], ['HeLa', 2], ['hela ', 3]), ['hela 1', 'HeLa 2', 'hela  3']],
    ['keeps a list without repeats as it is', cells(['X', 1], ['Y', 2]), ['X 1', 'Y 2']],
    ['keeps an empty list empty', [], []],
  ])('%s', (_what, rows, kept) => {
    expect(names(lastRowPer(rows, 'cell'))).toEqual(kept)
  })
})

describe('searchGenes', () => {
  it('finds a gene by its key: one row per cell line, strongest first, equal values in the order of their last rows', () => {
    const data = geneData()
    data.gene_dict.tp53.cells.push(...cells(['HeLa', 7.5], ['K562', 0.5], ['Jurkat', 7.5]))
    const outcome = searchGenes('TP53', data)
    // last rows: A-549 7.5, HeLa 7.5, K562 0.5, Jurkat 7.5
    expect(names(outcome.results)).toEqual(['A-549 7.5', 'HeLa 7.5', 'Jurkat 7.5', 'K562 0.5'])
    expect(outcome.message).toBe('4 results found for tp53')
    expect(outcome.log).toEqual(['Searching Genes by tp53'])
    expect(outcome.found_gene).toBe(data.atlas_dict.tp53)
    expect(outcome.results[1]).toEqual({ cell: 'HeLa', ntpm: 7.5, category: ['Cancer', 'Cervical cancer'], part: ['Cervix', 'Uterus'] })
  })

  it.each([
    // typed, status, console lines, the gene of the card (undefined: the card stays as it was)
    ['a gene key that is also a synonym is searched as itself', 'kras', '1 results found for kras', ['Searching Genes by kras'], 'kras'],
    ['a padded upper-case gene key', '  KRAS \t', '1 results found for kras', ['Searching Genes by kras'], 'kras'],
    ['a synonym is searched as its gene', ' P53 ', '4 results found for tp53',
      ['found synonym p53 for tp53', 'Searching Genes by tp53'], 'tp53'],
    ['a synonym whose gene is missing', 'lost', 'No results found for gone', ['found synonym lost for gone', 'Searching Genes by gone'], undefined],
    ["a synonym's target is neither trimmed nor lower-cased", 'padded', 'No results found for  TP53',
      ['found synonym padded for  TP53', 'Searching Genes by  TP53'], undefined],
    ['an unknown text', 'nothing', 'No results found for nothing', ['no synonym found', 'Searching Genes by nothing'], undefined],
    ['an empty text', '', 'No results found for ', ['no synonym found', 'Searching Genes by '], undefined],
    ['a blank text', '  \t ', 'No results found for ', ['no synonym found', 'Searching Genes by '], undefined],
    ['a name that only objects inherit', 'constructor', 'No results found for constructor', ['no synonym found', 'Searching Genes by constructor'], undefined],
    ['a gene without annotation shows no card', 'orphan', '1 results found for orphan', ['Searching Genes by orphan'], null],
  ])('%s', (_what, typed, message, log, card) => {
    const data = geneData()
    const outcome = searchGenes(typed, data)
    expect(outcome.message).toBe(message)
    expect(outcome.log).toEqual(log)
    if (card === undefined) {
      expect(outcome).not.toHaveProperty('found_gene')
      expect(outcome.results).toEqual([])
    } else {
      expect(outcome.found_gene).toEqual(card === null ? {} : data.atlas_dict[card])
    }
  })

  it.each([
    // the entry of "tp53" as the by-gene file holds it, the rows counted and the rows listed
    ['null', null, 0, []],
    ['a number', 5, 0, []],
    ['cells that is a text', { cells: 'HeLa' }, 0, []],
    ['cells that is an object', { cells: { cell: 'HeLa', ntpm: 1 } }, 0, []],
    ['rows that are null, numbers, texts or lists among objects', { cells: [null, 3, 'K562', { cell: 'HeLa', ntpm: 2 }, [1]] }, 1, ['HeLa 2']],
  ])('an entry of the wrong shape shows the rows it has: %s', (_what, entry, count, rows) => {
    const data = geneData()
    data.gene_dict.tp53 = entry
    const outcome = searchGenes('tp53', data)
    expect(names(outcome.results)).toEqual(rows)
    expect(outcome.message).toBe(`${count} results found for tp53`)
  })

  it('counts every cell line of the gene but lists only those with details', () => {
    const outcome = searchGenes('myc', geneData())
    expect(outcome.message).toBe('4 results found for myc')
    expect(names(outcome.results)).toEqual(['A-549 2', 'HeLa 1'])
  })
})

describe('enrichCells', () => {
  it('returns a new list of the described rows with their category and part, in order', () => {
    const rows = cells(['Jurkat', 5], ['Nowhere', 4], ['hela', 3], ['HeLa', 2])
    const kept = enrichCells(rows, details)
    expect(kept).not.toBe(rows)
    expect(kept.map((r) => [r.cell, r.category, r.part])).toEqual([
      ['Jurkat', ['Leukemia'], ['Blood']],
      ['HeLa', ['Cancer', 'Cervical cancer'], ['Cervix', 'Uterus']],
    ])
  })
})

describe('searchCells', () => {
  const cellData = () => ({
    cell_dict: {
      hela: {
        genes: [
          { gene: 'ENSG1', gene_name: 'TP53', ntpm: 2 },
          { gene: 'ENSG2', gene_name: 'KRAS', ntpm: 9 },
          { gene: 'ENSG1', gene_name: 'P53-OLD', ntpm: 4 }, // same gene, other name: the later row stays
          { gene: 'ENSG3', gene_name: 'NONAME', ntpm: 4 },
          { gene: 'ensg2', gene_name: 'KRAS', ntpm: 1 }, // another gene: case counts
        ],
      },
      k562: { genes: [] },
      HeLa: { genes: [{ gene: 'X', gene_name: 'X', ntpm: 1 }] }, // upper case: never found
    },
    atlas_dict: {
      TP53: { description: 'never used: the row was replaced' },
      'P53-OLD': { description: 'old name', uniprot: 'P04637', synonyms: 'P53-OLD,TP53', ensemble: 'E', name: 'N' },
      KRAS: { description: 'KRAS proto-oncogene' }, // no protein identifier and no synonyms
    },
  })

  it('shows the rows that an entry of the wrong shape has', () => {
    const data = cellData()
    data.cell_dict.hela = { genes: [null, { gene: 'ENSG2', gene_name: 'KRAS', ntpm: 9 }, 'ENSG1'] }
    data.cell_dict.k562 = null
    expect(searchCells('hela', data).results).toEqual([{ gene: 'ENSG2', gene_name: 'KRAS', ntpm: 9, description: 'KRAS proto-oncogene' }])
    expect(searchCells('k562', data)).toMatchObject({ message: '0 results found for k562', results: [] })
  })

  it('keeps one row per gene, strongest first, and enriches the rows that the annotation file knows', () => {
    const data = cellData()
    const outcome = searchCells('  HeLa ', data)
    expect(outcome.log).toEqual(['Searching Cells by   HeLa  3'])
    expect(outcome.message).toBe('4 results found for hela')
    expect(outcome.results).toEqual([
      { gene: 'ENSG2', gene_name: 'KRAS', ntpm: 9, description: 'KRAS proto-oncogene' },
      { gene: 'ENSG1', gene_name: 'P53-OLD', ntpm: 4, description: 'old name', uniprot: 'P04637', synonyms: 'P53-OLD,TP53' },
      { gene: 'ENSG3', gene_name: 'NONAME', ntpm: 4 },
      { gene: 'ensg2', gene_name: 'KRAS', ntpm: 1, description: 'KRAS proto-oncogene' },
    ])
  })

  it.each([
    ['a cell line with no genes', 'K562', '0 results found for k562'],
    ['an unknown cell line', 'Nowhere', 'No results found for nowhere'],
    ['an empty text', '', 'No results found for '],
    ['a blank text', '   ', 'No results found for '],
    ['a name that only objects inherit', '__proto__', 'No results found for __proto__'],
  ])('%s', (_what, typed, message) => {
    const outcome = searchCells(typed, cellData())
    expect(outcome.message).toBe(message)
    expect(outcome.results).toEqual([])
    expect(outcome.log).toEqual([`Searching Cells by ${typed} 3`])
  })
})

describe('enrichGenes', () => {
  it('keeps every row, in order, and the same list', () => {
    const rows = [{ gene: 'a', gene_name: 'A', ntpm: 1 }, { gene: 'b', gene_name: 'B', ntpm: 0 }]
    const out = enrichGenes(rows, { B: { synonyms: 'B,BB', uniprot: 'Q1', description: 'bee', extra: 'ignored' } })
    expect(out).toBe(rows)
    expect(out).toEqual([
      { gene: 'a', gene_name: 'A', ntpm: 1 },
      { gene: 'b', gene_name: 'B', ntpm: 0, synonyms: 'B,BB', uniprot: 'Q1', description: 'bee' },
    ])
  })

  // Names that every object answers to, in annotations parsed from JSON as the loader parses them:
  // only an entry of the file's own annotates a row.
  const ENTRY = { description: 'd', uniprot: 'U', synonyms: 'S' }
  it.each([
    ['__proto__', '{}', {}],
    ['__proto__', JSON.stringify({ ['__proto__']: ENTRY }), ENTRY],
    ['constructor', '{}', {}],
    ['constructor', JSON.stringify({ constructor: ENTRY }), ENTRY],
    ['toString', '{}', {}],
    ['hasOwnProperty', '{}', {}],
  ])('a row named %s in the annotations %s', (name, atlas, annotation) => {
    const [row] = enrichGenes([{ gene: 'g', gene_name: name, ntpm: 1 }], JSON.parse(atlas))
    expect(row).toStrictEqual({ gene: 'g', gene_name: name, ntpm: 1, ...annotation })
  })
})

describe('the rows of a search hold only what the files give them', () => {
  // A by-cell row and a by-gene row that carry members of their own, and what each pane's row then
  // holds: the file's own members plus exactly those of the annotation or details entry.
  const OWN = { description: 'FAKE', uniprot: 'FAKE', synonyms: 'FAKE,X', category: ['FAKE'], part: ['FAKE'], extra: 1 }
  const cellRow = { gene: 'ENSG05', gene_name: 'Unannotated1', ntpm: 3, ...OWN }
  const geneRow = { cell: 'HeLa', ntpm: 3, ...OWN }
  const BARE_CELL = { gene: 'ENSG05', gene_name: 'Unannotated1', ntpm: 3 }

  it.each([
    // pane, what, the entry of the row's name (absent: none), the row as listed, its export line
    ['cell', 'a row without an annotation entry keeps its three members', undefined, BARE_CELL, 'ENSG05;Unannotated1;3.00;;\n'],
    ['cell', "an entry's members, and only those it has", { description: 'd', synonyms: 'A,B', ensemble: 'E', name: 'N' },
      { ...BARE_CELL, description: 'd', synonyms: 'A,B' }, 'ENSG05;Unannotated1;3.00;;A|B\n'],
    ['cell', 'an empty entry gives nothing', {}, BARE_CELL, 'ENSG05;Unannotated1;3.00;;\n'],
    ['cell', 'an entry that is no object gives nothing', 'TEXT', BARE_CELL, 'ENSG05;Unannotated1;3.00;;\n'],
    ['gene', "a details entry's category and part", { category: ['c1', 'c2'], part: ['p'], tissue: 't' },
      { cell: 'HeLa', ntpm: 3, category: ['c1', 'c2'], part: ['p'] }, 'HeLa;3.00;p;c1 c2\n'],
    ['gene', 'an entry without part', { category: ['c'] }, { cell: 'HeLa', ntpm: 3, category: ['c'] }, 'HeLa;3.00;;c\n'],
    ['gene', 'an entry that is null', null, { cell: 'HeLa', ntpm: 3 }, 'HeLa;3.00;;\n'],
  ])('%s pane: %s', (pane, _what, entry, listed, line) => {
    const byCell = { hela: { genes: [structuredClone(cellRow)] } }
    const byGene = { tp53: { cells: [structuredClone(geneRow)] } }
    const entries = entry === undefined ? {} : { [pane === 'cell' ? 'Unannotated1' : 'HeLa']: entry }
    const files = JSON.stringify([byCell, byGene])
    const { results } = pane === 'cell'
      ? searchCells('hela', { cell_dict: byCell, atlas_dict: entries })
      : searchGenes('tp53', { gene_dict: byGene, gene_synonyms: {}, cell_details_dict: entries, atlas_dict: {} })
    expect(results).toStrictEqual([listed])
    const [header, ...lines] = (pane === 'cell' ? cellCsv(results) : geneCsv(results)).split(/(?<=\n)/)
    expect([header, lines]).toEqual([pane === 'cell' ? 'gene;gene-name;nTPM;Uniprot;Synonyms\n' : 'cell-line;nTPM;Part;Category\n', [line]])
    // the loaded files are left as they were
    expect(JSON.stringify([byCell, byGene])).toBe(files)
  })
})

describe('files and rows of the wrong shape', () => {
  const ROW = { gene: 'ENSG1', gene_name: 'TP53', ntpm: 2 }
  const CELL = { cell: 'HeLa', ntpm: 2 }

  it.each([
    // pane, what, the file searched (by-cell or by-gene), the text typed, console lines, status, rows
    ['cell', 'a by-cell file that is null', null, 'hela', ['Searching Cells by hela 0'], 'No results found for hela', []],
    ['cell', 'a by-cell file that is a number', 5, 'hela', ['Searching Cells by hela 0'], 'No results found for hela', []],
    ['cell', 'a by-cell file that is a text', 'hela', '0', ['Searching Cells by 0 0'], 'No results found for 0', []],
    ['cell', 'a by-cell file that is a list', [{ genes: [ROW] }], '0', ['Searching Cells by 0 0'], 'No results found for 0', []],
    ['cell', 'the length of a by-cell list', [], 'length', ['Searching Cells by length 0'], 'No results found for length', []],
    ['cell', 'a row that is a list', { hela: { genes: [[], ROW, ['ENSG2', 'X', 1]] } }, 'hela',
      ['Searching Cells by hela 1'], '1 results found for hela', [ROW]],
    ['gene', 'a by-gene file that is null', null, 'tp53', ['no synonym found', 'Searching Genes by tp53'], 'No results found for tp53', []],
    ['gene', 'a by-gene file that is a list', [{ cells: [CELL] }], '0',
      ['no synonym found', 'Searching Genes by 0'], 'No results found for 0', []],
    ['gene', 'a row that is a list', { tp53: { cells: [[], CELL, ['HeLa', 9]] } }, 'tp53',
      ['Searching Genes by tp53'], '1 results found for tp53', [{ ...CELL, category: [], part: [] }]],
  ])('%s pane: %s', (pane, _what, file, typed, log, message, rows) => {
    const outcome = pane === 'cell'
      ? searchCells(typed, { cell_dict: file, atlas_dict: {} })
      : searchGenes(typed, { gene_dict: file, gene_synonyms: {}, cell_details_dict: { HeLa: { category: [], part: [] } }, atlas_dict: {} })
    expect(outcome).toMatchObject({ log, message, results: rows })
    expect(outcome.results).toHaveLength(rows.length)
  })

  it('a synonym or annotation file that is a list holds no entries', () => {
    const files = {
      gene_dict: { 0: { cells: [CELL] } }, gene_synonyms: {}, cell_details_dict: { HeLa: {} }, atlas_dict: [{ synonyms: 'A' }],
    }
    expect(searchGenes('0', files)).toMatchObject({ message: '1 results found for 0', found_gene: {} })
    expect(searchGenes('1', { ...files, gene_synonyms: ['lost', 'tp53'] })).toMatchObject({
      log: ['no synonym found', 'Searching Genes by 1'], message: 'No results found for 1',
    })
  })
})

describe("a details entry's category or part that is no list", () => {
  it.each([
    // what, the details entry, the row listed beyond cell and nTPM, its export line
    ['a list of texts', { category: ['Cancer'], part: ['Lung', 'Airway'] }, { category: ['Cancer'], part: ['Lung', 'Airway'] },
      'HeLa;2.00;Lung Airway;Cancer\n'],
    ['an empty list', { category: [], part: [] }, { category: [], part: [] }, 'HeLa;2.00;;\n'],
    ['a number', { category: ['Cancer'], part: 2000 }, { category: ['Cancer'] }, 'HeLa;2.00;;Cancer\n'],
    ['a number from 2^32 up', { category: 2 ** 32, part: ['Lung'] }, { part: ['Lung'] }, 'HeLa;2.00;Lung;\n'],
    ['a text', { category: 'Cancer', part: 'Lung' }, {}, 'HeLa;2.00;;\n'],
    ['an object like a list', { category: { 0: 'Cancer', length: 1 }, part: null }, {}, 'HeLa;2.00;;\n'],
    ['true', { category: true, part: false }, {}, 'HeLa;2.00;;\n'],
  ])('holds no entries, listed and exported: %s', (_what, entry, members, line) => {
    const { results } = searchGenes('tp53', {
      gene_dict: { tp53: { cells: [{ cell: 'HeLa', ntpm: 2 }] } }, gene_synonyms: {}, cell_details_dict: { HeLa: entry }, atlas_dict: {},
    })
    expect(results).toStrictEqual([{ cell: 'HeLa', ntpm: 2, ...members }])
    // the export writes the same for the row as listed and for a row that carries the entry's values
    expect(geneCsv(results)).toBe(`cell-line;nTPM;Part;Category\n${line}`)
    expect(geneCsv([{ cell: 'HeLa', ntpm: 2, ...entry }])).toBe(`cell-line;nTPM;Part;Category\n${line}`)
  })
})
