// The two export texts, the save dialog's options and the failure text of an export.
import { describe, expect, it } from 'vitest'
import { cellCsv, csvField, exportDialogOptions, exportFailureText, geneCsv, twoDecimals } from '../src/explorer/csv.js'

describe('twoDecimals', () => {
  it.each([
    [0.125, '0.13'], // an exact half goes up
    [2.675, '2.67'], // stored just below 2.675
    [1.005, '1.00'], // stored just below 1.005
    [0.005, '0.01'], // stored just above 0.005
    [123456789.125, '123456789.13'],
    [3, '3.00'],
    [0, '0.00'],
    [12.3456, '12.35'],
    [0.1 + 0.2, '0.30'],
    [1e21, '1000000000000000000000.00'],
    [2 ** 70, '1180591620717411303424.00'], // the exact value, not the shortest form
  ])('%d -> %s', (value, written) => {
    expect(twoDecimals(value)).toBe(written)
  })
})

describe('csvField', () => {
  it.each([
    ['plain text', 'plain text'],
    ['', ''],
    ['a,b|c', 'a,b|c'],
    ['a;b', '"a;b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['cr\rhere', '"cr\rhere"'],
  ])('%j is written %j', (field, written) => {
    expect(csvField(field)).toBe(written)
  })
})

describe('geneCsv', () => {
  const rows = [
    { cell: 'HeLa', ntpm: 12.3456, part: ['Cervix', 'Uterus'], category: ['Cancer', 'Cervical cancer'] },
    { cell: 'K562', ntpm: 0, part: [], category: [] },
    { cell: 'Odd', ntpm: 2.675 }, // no part and no category
    { cell: 'Semi', ntpm: 1, part: ['a;b'], category: ['line\nbreak', 'x'] },
  ]

  it('writes the header and one line per row, each ended by LF', () => {
    expect(geneCsv(rows)).toBe(
      'cell-line;nTPM;Part;Category\n' +
        'HeLa;12.35;Cervix Uterus;Cancer Cervical cancer\n' +
        'K562;0.00;;\n' +
        'Odd;2.67;;\n' +
        'Semi;1.00;"a;b";"line\nbreak x"\n',
    )
  })

  it('hands over the text so far after each row', () => {
    const entries = []
    const out = geneCsv(rows.slice(0, 2), (soFar) => entries.push(soFar))
    expect(entries).toEqual([
      'cell-line;nTPM;Part;Category\nHeLa;12.35;Cervix Uterus;Cancer Cervical cancer\n',
      out,
    ])
    expect(out.endsWith('K562;0.00;;\n')).toBe(true)
  })

  it('writes the header alone for no rows, with no entry', () => {
    const entries = []
    expect(geneCsv([], (soFar) => entries.push(soFar))).toBe('cell-line;nTPM;Part;Category\n')
    expect(entries).toEqual([])
  })
})

describe('cellCsv', () => {
  it('writes gene, name, nTPM, protein and synonyms with "|" for ","', () => {
    const rows = [
      { gene: 'ENSG1', gene_name: 'TP53', ntpm: 0.125, uniprot: 'P04637', synonyms: 'TP53,P53,LFS1', description: 'not written' },
      { gene: 'ENSG2', gene_name: 'SOLO', ntpm: 3, uniprot: '', synonyms: 'SOLO' },
      { gene: 'ENSG3', gene_name: 'BARE', ntpm: 7.5 }, // no annotation
      { gene: 'ENSG4', gene_name: 'Q"T', ntpm: 1, uniprot: 'X', synonyms: 'a;b,c' },
    ]
    expect(cellCsv(rows)).toBe(
      'gene;gene-name;nTPM;Uniprot;Synonyms\n' +
        'ENSG1;TP53;0.13;P04637;TP53|P53|LFS1\n' +
        'ENSG2;SOLO;3.00;;SOLO\n' +
        'ENSG3;BARE;7.50;;\n' +
        'ENSG4;"Q""T";1.00;X;"a;b|c"\n',
    )
  })

  it('writes the header alone for no rows', () => {
    expect(cellCsv([])).toBe('gene;gene-name;nTPM;Uniprot;Synonyms\n')
  })
})

describe('the save dialog and failures of an export', () => {
  it.each([
    ['tp53', 'tp53.csv'],
    ['  HeLa ', '  HeLa .csv'],
    ['', '.csv'],
  ])('proposes %j as %j with the one CSV filter', (typed, defaultPath) => {
    expect(exportDialogOptions(typed)).toEqual({ defaultPath, filters: [{ name: 'CSV', extensions: ['csv', 'txt'] }] })
  })

  it.each([
    ['forbidden path: /x.csv', 'Export failed: forbidden path: /x.csv'],
    [new Error('disk full'), 'Export failed: disk full'],
    [{ code: 5 }, 'Export failed: {"code":5}'],
  ])('names the failure %j', (error, text) => {
    expect(exportFailureText(error)).toBe(text)
  })
})
