// The two searches: by gene (with the synonym table) and by cell line, over the loaded files.
import { hasEntry, isDictionary } from './text.js'

// A search field's text as a dictionary key: without surrounding white space, lower-cased
// (Unicode default casing, independent of the locale).
export const searchKey = (typed) => String(typed).trim().toLowerCase()

// The rows of an entry's list member as the searches take them: the dictionaries in the list. A
// member that is no list, or an entry that is no dictionary, holds no rows; a list item that is
// no dictionary (null, a number, a text, a list) is no row. Data of the wrong shape so shows what
// it can.
export function rowsOf(entry, member) {
  const list = isDictionary(entry) ? entry[member] : undefined
  return Array.isArray(list) ? list.filter(isDictionary) : []
}

// One row per value of `field`: a row is dropped when a later row has the same value, so the
// last row for each value survives and the survivors keep the order of those last rows.
export function lastRowPer(rows, field) {
  const seen = new Set()
  const kept = []
  for (let i = rows.length - 1; i >= 0; i--) {
    const value = rows[i][field]
    if (seen.has(value)) continue
    seen.add(value)
    kept.push(rows[i])
  }
  return kept.reverse()
}

// Sorts the rows in place by nTPM, largest first; rows of equal value keep their order.
export const byNtpmDescending = (rows) => rows.sort((a, b) => b.ntpm - a.ntpm)

// The members of each kind of row, by where they come from: a gene row's from the by-gene file
// and the cell line's details entry, a cell row's from the by-cell file and the gene's annotation
// entry. A row holds these and nothing else, whatever else the files carry.
const GENE_ROW = ['cell', 'ntpm']
const DETAILS = ['category', 'part']
const CELL_ROW = ['gene', 'gene_name', 'ntpm']
const ANNOTATION = ['description', 'uniprot', 'synonyms']

// Copies onto `row` those of the `members` that `from` has as its own; returns `row`.
function copy(row, from, members) {
  for (const member of members) if (hasEntry(from, member)) row[member] = from[member]
  return row
}

// New rows for the gene rows whose cell line the details file describes, each with the category
// and part of the details entry (those of them that it has as lists: a member that is no list
// holds no entries). The loaded rows stay as they are.
export function enrichCells(rows, cellDetails) {
  const kept = []
  for (const row of rows) {
    if (!hasEntry(cellDetails, row.cell)) continue
    const details = cellDetails[row.cell]
    const enriched = copy({}, row, GENE_ROW)
    for (const member of DETAILS) if (hasEntry(details, member) && Array.isArray(details[member])) enriched[member] = details[member]
    kept.push(enriched)
  }
  return kept
}

// Replaces every cell row of the list by a new row of its gene, name and nTPM, given, when the
// annotation file holds its gene name, that entry's description, protein identifier and synonyms
// (the members that the entry has). Keeps every row, in order; the loaded rows stay as they are.
//
// The list of a cell line is long and a search makes it anew, so a row whose own members and
// entry are all there is made in one piece, of one shape for all such rows, with one look-up of
// its name in the annotations. Rows and entries come from JSON, which has no undefined values:
// a member that reads as undefined is one the row or entry lacks. A name that the annotations
// lack reads as undefined or as what every object inherits: a function, which is no dictionary,
// or for "__proto__" the objects' prototype, which has none of the three members.
export function enrichGenes(rows, atlas) {
  const annotated = isDictionary(atlas)
  const { hasOwn } = Object
  for (let i = 0; i < rows.length; i++) {
    const from = rows[i]
    const entry = annotated ? atlas[from.gene_name] : undefined
    if (from.gene !== undefined && from.gene_name !== undefined && from.ntpm !== undefined && isDictionary(entry)
        && entry.description !== undefined && entry.uniprot !== undefined
        && entry.synonyms !== undefined) {
      rows[i] = { gene: from.gene, gene_name: from.gene_name, ntpm: from.ntpm,
        description: entry.description, uniprot: entry.uniprot, synonyms: entry.synonyms }
      continue
    }
    const row = copy({}, from, CELL_ROW)
    if (annotated && hasOwn(atlas, row.gene_name)) copy(row, atlas[row.gene_name], ANNOTATION)
    rows[i] = row
  }
  return rows
}

// A gene search's outcome: the console lines in order, the status text, the rows and, when the
// gene was found, its annotation for the card (absent when the card is to stay as it is).
//
// A key that the by-gene file holds is searched as itself; only a key that it does not hold is
// looked up in the synonym table. Alias tables list genes' official symbols as aliases of other
// genes, and such an entry must not hide the gene that was asked for.
export function searchGenes(typed, { gene_dict, gene_synonyms, cell_details_dict, atlas_dict }) {
  const log = []
  let key = searchKey(typed)
  if (!hasEntry(gene_dict, key)) {
    if (hasEntry(gene_synonyms, key)) {
      const target = gene_synonyms[key]
      log.push(`found synonym ${key} for ${target}`)
      key = target
    } else {
      log.push('no synonym found')
    }
  }
  log.push(`Searching Genes by ${key}`)
  if (!hasEntry(gene_dict, key)) {
    return { log, message: `No results found for ${key}`, results: [] }
  }
  const rows = byNtpmDescending(lastRowPer(rowsOf(gene_dict[key], 'cells'), 'cell'))
  return {
    log,
    // counts every cell line of the gene, also those that the details file leaves out
    message: `${rows.length} results found for ${key}`,
    results: enrichCells(rows, cell_details_dict),
    found_gene: hasEntry(atlas_dict, key) ? atlas_dict[key] : {},
  }
}

// A cell-line search's outcome: the console line, the status text and the rows. The console
// line shows the text as typed and the number of cell lines (none in a file that is no
// dictionary); the status the key.
export function searchCells(typed, { cell_dict, atlas_dict }) {
  const log = [`Searching Cells by ${typed} ${isDictionary(cell_dict) ? Object.keys(cell_dict).length : 0}`]
  const key = searchKey(typed)
  if (!hasEntry(cell_dict, key)) {
    return { log, message: `No results found for ${key}`, results: [] }
  }
  const rows = byNtpmDescending(lastRowPer(rowsOf(cell_dict[key], 'genes'), 'gene'))
  return { log, message: `${rows.length} results found for ${key}`, results: enrichGenes(rows, atlas_dict) }
}
