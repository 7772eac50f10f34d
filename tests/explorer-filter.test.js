// The result filters.
import { describe, expect, it } from 'vitest'
import { narrow } from '../src/explorer/filter.js'

describe('narrow', () => {
  const rows = [
    { cell: 'HeLa', ntpm: 9 },
    { cell: 'Elk-7', ntpm: 5 },
    { cell: 'A-549', ntpm: 5 },
    { cell: 'SHEL 2', ntpm: 1 },
  ]

  it('is the list itself for an empty filter', () => {
    expect(narrow(rows, '', 'cell')).toBe(rows)
  })

  it.each([
    ['el', ['HeLa', 'Elk-7', 'SHEL 2']],
    ['EL', ['HeLa', 'Elk-7', 'SHEL 2']],
    ['  eL\t', ['HeLa', 'Elk-7', 'SHEL 2']],
    ['l 2', ['SHEL 2']], // inner blanks count
    ['   ', ['HeLa', 'Elk-7', 'A-549', 'SHEL 2']], // blanks only: every row
    ['xyz', []],
  ])('filter %j keeps %j, strongest first', (filter, kept) => {
    expect(narrow(rows, filter, 'cell').map((r) => r.cell)).toEqual(kept)
  })

  it('filters by the named field and leaves the results in place', () => {
    const genes = [{ gene_name: 'KRAS', ntpm: 2 }, { gene_name: 'NRAS', ntpm: 3 }, { gene_name: 'TP53', ntpm: 1 }]
    expect(narrow(genes, 'ras', 'gene_name').map((r) => r.gene_name)).toEqual(['NRAS', 'KRAS'])
    expect(genes.map((r) => r.gene_name)).toEqual(['KRAS', 'NRAS', 'TP53'])
  })
})
