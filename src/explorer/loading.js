// The eight data files, loaded once when the explorer is mounted.
import { errorText } from './text.js'

export const LOADING_GENE_DB = 'Loading Gene DB..'
export const LOADING_CELL_DB = 'Loading Cell lines DB..'

// In loading order: each file's path under the resource folder, the state field that receives
// it, and the status texts set once it is stored.
export const DATA_FILES = [
  { path: './assets/tobrin_by_cell.json', field: 'cell_dict', status: { cell_message: 'Cell DB Loaded!' } },
  { path: './assets/tobrin_by_gene.json', field: 'gene_dict', status: { gene_message: 'Gene DB Loaded!' } },
  { path: './assets/all_rna_cell_lines.json', field: 'all_rna_cell_lines' },
  { path: './assets/found_cellines.json', field: 'tobrin_found_cell_lines' },
  { path: './assets/tobrin_cell_names.json', field: 'tobrin_all_cell_lines' },
  { path: './assets/atlas_dict.json', field: 'atlas_dict' },
  { path: './assets/synonym_dict.json', field: 'gene_synonyms' },
  { path: './assets/tobrin_celllines_details.json', field: 'cell_details_dict' },
]

// A step of the loading that failed: which file, and why.
export class DataFileError extends Error {
  constructor(path, cause) {
    super(`Could not load ${path}: ${errorText(cause)}`, { cause })
    this.name = 'DataFileError'
    this.path = path
  }
}

// Loads the files strictly one after another: `readText(path)` resolves with a file's whole
// text, which is parsed as JSON and handed to `store(file, value)` before the next file is read.
// Stops at the first failure with a DataFileError; the later files are not read.
//
// Each file's reading and parsing are recorded as User Timing measures ("read PATH", "parse PATH").
export async function loadDataFiles(readText, store) {
  for (const file of DATA_FILES) {
    let value, started, read, parsed
    try {
      started = performance.now()
      const text = await readText(file.path)
      read = performance.now()
      value = JSON.parse(text)
      parsed = performance.now()
    } catch (error) {
      throw new DataFileError(file.path, error)
    }
    measure(`read ${file.path}`, started, read)
    measure(`parse ${file.path}`, read, parsed)
    store(file, value)
  }
}

// A measure that cannot be recorded is left out; it never stops the loading.
function measure(name, start, end) {
  try {
    performance.measure(name, { start, end })
  } catch {}
}
