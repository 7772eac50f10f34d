// How the view shows values and builds its outside addresses.
import { describe, expect, it } from 'vitest'
import { atlasAddress, cardTitle, hasCard, uniprotAddress, upper } from '../src/explorer/display.js'

describe('display', () => {
  it.each([
    ['TP53,P53,LFS1', 'TP53'],
    ['SOLO', 'SOLO'],
    [',LEADING', ''],
    ['', ''],
    [undefined, ''],
    [['A', 'B'], 'A'], // taken as text
  ])('the card of synonyms %j is titled %j', (synonyms, title) => {
    expect(cardTitle(synonyms)).toBe(title)
  })

  it.each([
    [{}, false],
    [{ synonyms: 'A' }, true],
    [{ anything: undefined }, true],
    [null, false],
  ])('the annotation %j shows a card: %s', (gene, shown) => {
    expect(hasCard(gene)).toBe(shown)
  })

  it('upper-cases by Unicode default casing and shows nothing for a missing value', () => {
    expect(upper('straße-ǆ1')).toBe('STRASSE-Ǆ1')
    expect(upper(undefined)).toBe('')
  })

  it('builds the protein-atlas and UniProt addresses', () => {
    expect(atlasAddress('ENSG00000141510', 'TP53')).toBe('https://www.proteinatlas.org/ENSG00000141510-TP53')
    expect(uniprotAddress('P04637')).toBe('https://www.uniprot.org/uniprotkb/P04637/entry')
    expect(uniprotAddress(undefined)).toBe('https://www.uniprot.org/uniprotkb')
    expect(uniprotAddress('')).toBe('https://www.uniprot.org/uniprotkb')
  })
})
