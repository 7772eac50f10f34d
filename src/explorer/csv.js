// The export files: semicolon-separated text, a header line first, every line ended by LF.
import { errorText, text } from './text.js'

export const GENE_HEADER = 'cell-line;nTPM;Part;Category'
export const CELL_HEADER = 'gene;gene-name;nTPM;Uniprot;Synonyms'

// A number in fixed-point form with two decimals, rounded by the number's exact binary value,
// an exact half going up: 0.125 -> 0.13, 2.675 (stored just below) -> 2.67, 3 -> 3.00.
export function twoDecimals(value) {
  if (typeof value !== 'number') return text(value)
  if (!Number.isFinite(value)) return String(value)
  // toFixed falls back to exponential form from 1e21 on; every such double is a whole number
  if (Math.abs(value) >= 1e21) return `${BigInt(value)}.00`
  return value.toFixed(2)
}

const NEEDS_QUOTES = /[;"\r\n]/

// A field as written: in double quotes, inner quotes doubled, when it holds the separator, a
// quote or a line break; unchanged otherwise.
export const csvField = (field) => (NEEDS_QUOTES.test(field) ? `"${field.replaceAll('"', '""')}"` : field)

const line = (fields) => `${fields.map(csvField).join(';')}\n`

// A list of texts joined by one blank; nothing for a missing member or one that is no list.
const joined = (list) => (Array.isArray(list) ? list.join(' ') : '')

export const geneLine = (row) => line([text(row.cell), twoDecimals(row.ntpm), joined(row.part), joined(row.category)])

export const cellLine = (row) =>
  line([text(row.gene), text(row.gene_name), twoDecimals(row.ntpm), text(row.uniprot), text(row.synonyms).replaceAll(',', '|')])

// The gene export; `afterRow(textSoFar)` is called after each row's line is added.
export function geneCsv(rows, afterRow = () => {}) {
  let out = `${GENE_HEADER}\n`
  for (const row of rows) {
    out += geneLine(row)
    afterRow(out)
  }
  return out
}

export function cellCsv(rows) {
  let out = `${CELL_HEADER}\n`
  for (const row of rows) out += cellLine(row)
  return out
}

// The save dialog of an export proposes the search field's text, as typed, with ".csv".
export const exportDialogOptions = (typed) => ({
  defaultPath: `${typed}.csv`,
  filters: [{ name: 'CSV', extensions: ['csv', 'txt'] }],
})

export const exportFailureText = (error) => `Export failed: ${errorText(error)}`
