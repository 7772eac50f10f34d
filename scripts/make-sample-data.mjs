#!/usr/bin/env node
// Writes the eight data files that the explorer page loads, made from the public
// human gene table in sample-data/ and from synthetic cell lines and nTPM values.
//
//   node scripts/make-sample-data.mjs --out DIR [--genes N|all] [--cells N] [--seed S]
//
// Every value comes from the gene table and from a seeded hash, so the same flags
// always give byte-identical files. The by-gene and by-cell files are written
// entry by entry to disk, so large sets (hundreds of MB) do not need to fit in memory.

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

export const GENE_TABLE = fileURLToPath(new URL('../sample-data/human-genes.tsv.gz', import.meta.url));

export const FILES = {
  byCell: 'tobrin_by_cell.json',
  byGene: 'tobrin_by_gene.json',
  allRnaCellLines: 'all_rna_cell_lines.json',
  foundCellLines: 'found_cellines.json',
  cellNames: 'tobrin_cell_names.json',
  atlas: 'atlas_dict.json',
  synonyms: 'synonym_dict.json',
  details: 'tobrin_celllines_details.json',
};

export const DEFAULTS = { genes: 2000, cells: 60, seed: 1 };

// Well-known genes that every set of at least this many genes holds, so that a
// user trying the program finds them. POTEF lists ACTB as an alias, which shows
// that a gene's own key wins over another gene's alias.
const WELL_KNOWN = ['TP53', 'EGFR', 'KRAS', 'MYC', 'BRCA1', 'GAPDH', 'ACTB', 'POTEF'];

const USAGE = 'usage: make-sample-data --out DIR [--genes N|all] [--cells N] [--seed S]';

export class UsageError extends Error {}

// ---------------------------------------------------------------------------
// Command line

export function parseArgs(argv) {
  const given = {};
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--help' || arg === '-h') return { help: true };
    const m = /^--(out|genes|cells|seed)(?:=(.*))?$/s.exec(arg);
    if (!m) throw new UsageError(`unknown argument: ${arg}`);
    const name = m[1];
    let value = m[2];
    if (value === undefined) {
      if (i + 1 >= argv.length || argv[i + 1].startsWith('--')) throw new UsageError(`--${name} needs a value`);
      value = argv[++i];
    }
    if (name in given) throw new UsageError(`--${name} is given twice`);
    given[name] = value;
  }

  if (given.out === undefined) throw new UsageError('--out DIR is required');
  if (given.out === '') throw new UsageError('--out needs a folder name');

  const opts = { out: given.out, genes: DEFAULTS.genes, cells: DEFAULTS.cells, seed: DEFAULTS.seed };
  if (given.genes !== undefined) {
    opts.genes = given.genes === 'all' ? Infinity : positiveInt('--genes', given.genes, 'a whole number of at least 1, or "all"');
  }
  if (given.cells !== undefined) opts.cells = positiveInt('--cells', given.cells, 'a whole number of at least 1');
  if (given.seed !== undefined) {
    if (!/^\d+$/.test(given.seed) || Number(given.seed) > 0xffffffff) {
      throw new UsageError(`--seed must be a whole number from 0 to 4294967295, not "${given.seed}"`);
    }
    opts.seed = Number(given.seed);
  }
  return opts;
}

function positiveInt(flag, text, what) {
  if (!/^\d+$/.test(text) || !(Number(text) >= 1) || !Number.isSafeInteger(Number(text))) {
    throw new UsageError(`${flag} must be ${what}, not "${text}"`);
  }
  return Number(text);
}

// ---------------------------------------------------------------------------
// Gene table

// Rows of the tab-separated table: symbol, aliases (comma-separated), description,
// ensembl, uniprot; in the table's order (symbols in byte order).
export function parseGeneTable(text) {
  const lines = text.split('\n');
  const header = lines[0].replace(/\r$/, '');
  if (header !== 'symbol\taliases\tdescription\tensembl\tuniprot') {
    throw new Error(`gene table: unexpected header "${header}"`);
  }
  const rows = [];
  const keys = new Map();
  for (let n = 1; n < lines.length; n++) {
    const line = lines[n].replace(/\r$/, '');
    if (line === '') continue;
    const f = line.split('\t');
    if (f.length !== 5 || f[0] === '') throw new Error(`gene table: line ${n + 1} is malformed`);
    const row = {
      index: rows.length,
      symbol: f[0],
      key: f[0].toLowerCase(),
      aliases: f[1] === '' ? [] : f[1].split(','),
      description: f[2],
      ensembl: f[3],
      uniprot: f[4],
    };
    if (keys.has(row.key)) {
      throw new Error(`gene table: ${row.symbol} and ${keys.get(row.key)} have the same lower-case key`);
    }
    keys.set(row.key, row.symbol);
    rows.push(row);
  }
  return rows;
}

export function readGeneTable(file = GENE_TABLE) {
  return parseGeneTable(zlib.gunzipSync(fs.readFileSync(file)).toString('utf8'));
}

// ---------------------------------------------------------------------------
// Seeded hashing: every random choice is a hash of the seed and of what it is for
// (a gene's row in the full table, a cell line's number), so a gene's values do
// not depend on which other genes a set holds.

function mix32(x) {
  x ^= x >>> 16;
  x = Math.imul(x, 0x7feb352d);
  x ^= x >>> 15;
  x = Math.imul(x, 0x846ca68b);
  x ^= x >>> 16;
  return x >>> 0;
}

function hash(seed, a, b = 0) {
  return mix32(mix32(mix32(seed ^ 0x9e3779b9) ^ a) + Math.imul(b, 0x85ebca6b));
}

const TWO32 = 4294967296;
const unit = (h) => (h + 0.5) / TWO32; // in (0, 1)

function normal(h1, h2) {
  return Math.sqrt(-2 * Math.log(unit(h1))) * Math.cos(2 * Math.PI * unit(h2));
}

// A small sequential generator for the cell-line names.
function sequence(seed) {
  let state = hash(seed, 0x63656c6c);
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    return mix32(state) / TWO32;
  };
}

// ---------------------------------------------------------------------------
// Genes of the set

// The well-known genes first, then the rows with the lowest seeded scores; the
// result is in table order. A count at or above the table's size takes every row.
export function pickGenes(rows, count, seed) {
  if (count >= rows.length) return rows.slice();
  const chosen = new Set();
  const bySymbol = new Map(rows.map((r) => [r.symbol, r]));
  for (const symbol of WELL_KNOWN) {
    if (chosen.size >= count) break;
    const row = bySymbol.get(symbol);
    if (row) chosen.add(row);
  }
  const scored = rows
    .filter((r) => !chosen.has(r))
    .map((r) => ({ r, score: hash(seed, r.index, 0x5e1ec7) }))
    .sort((a, b) => a.score - b.score || a.r.index - b.r.index);
  for (const { r } of scored) {
    if (chosen.size >= count) break;
    chosen.add(r);
  }
  return [...chosen].sort((a, b) => a.index - b.index);
}

// Synonym table: lower-cased alias -> gene key, over the genes of the set.
// - An alias that, lower-cased, is the key of any gene of the full table (its own
//   or another's: ACTB is an alias of POTEF) is left out. The page looks synonyms
//   up before gene keys, so such an entry would hide that gene. The rule holds for
//   the whole table, not only the set, so that a gene's own name never leads to
//   another gene, whichever genes a set holds.
// - An alias of several genes goes to the first of them in symbol order.
// Aliases are kept as the table writes them otherwise (some hold blanks).
export function buildSynonyms(genes, allRows) {
  const geneKeys = new Set(allRows.map((r) => r.key));
  const synonyms = new Map();
  for (const gene of genes) {
    for (const alias of gene.aliases) {
      const key = alias.trim().toLowerCase();
      if (key === '' || geneKeys.has(key) || synonyms.has(key)) continue;
      synonyms.set(key, gene.key);
    }
  }
  return synonyms;
}

// The gene's entry in the annotation file.
export function annotation(gene) {
  return {
    synonyms: [gene.symbol, ...gene.aliases].join(','),
    description: gene.description,
    ensemble: gene.ensembl,
    name: gene.symbol,
    uniprot: gene.uniprot,
  };
}

// The identifier that by-cell rows give a gene: its Ensembl id, or its symbol when
// it has none. A few Ensembl ids belong to more than one gene; the page keeps one
// row per identifier in a cell line, so the id goes to the first of those genes in
// symbol order and the others use their symbols.
export function rowIds(genes) {
  const taken = new Set();
  return genes.map((g) => {
    if (g.ensembl !== '' && !taken.has(g.ensembl)) {
      taken.add(g.ensembl);
      return g.ensembl;
    }
    return g.symbol;
  });
}

// ---------------------------------------------------------------------------
// Cell lines

const ONSETS = ['b', 'br', 'c', 'd', 'dr', 'f', 'g', 'gr', 'h', 'j', 'k', 'kr', 'l', 'm', 'n', 'p', 'pr', 'r', 's', 'sk', 't', 'tr', 'v', 'w', 'z'];
const VOWELS = ['a', 'e', 'i', 'o', 'u', 'a', 'e', 'o', 'ai', 'ei'];
const CODAS = ['', '', '', '', 'n', 'r', 'l', 's', 'x', 'k', 'm', 't'];
const LETTERS = 'ABCDEFGHJKLMNPRSTVWZ';

// Where a line was taken from and what it is; `part` is empty for a line whose
// primary site is not known.
const PROFILES = [
  { part: ['Lung'], category: ['Cancer', 'Lung cancer'] },
  { part: ['Breast'], category: ['Cancer', 'Breast cancer'] },
  { part: ['Bone marrow', 'Blood'], category: ['Cancer', 'Leukemia'] },
  { part: ['Lymph node'], category: ['Cancer', 'Lymphoma'] },
  { part: ['Brain'], category: ['Cancer', 'Brain cancer'] },
  { part: ['Colon', 'Intestine'], category: ['Cancer', 'Colorectal cancer'] },
  { part: ['Liver'], category: ['Cancer', 'Liver cancer'] },
  { part: ['Skin'], category: ['Cancer', 'Skin cancer'] },
  { part: ['Kidney'], category: ['Cancer', 'Kidney cancer'] },
  { part: ['Ovary'], category: ['Cancer', 'Ovarian cancer'] },
  { part: ['Prostate'], category: ['Cancer', 'Prostate cancer'] },
  { part: ['Pancreas'], category: ['Cancer', 'Pancreatic cancer'] },
  { part: ['Bone'], category: ['Cancer', 'Sarcoma'] },
  { part: ['Cervix', 'Uterus'], category: ['Cancer', 'Cervical cancer'] },
  { part: ['Skin'], category: ['Non-cancerous', 'Fibroblast'] },
  { part: ['Kidney'], category: ['Non-cancerous', 'Embryonic'] },
  { part: ['Blood vessel'], category: ['Non-cancerous', 'Endothelial'] },
  { part: ['Skin'], category: ['Non-cancerous', 'Keratinocyte'] },
  { part: [], category: ['Cancer', 'Unknown primary'] },
];

function cellName(rand) {
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const num = (max) => 1 + Math.floor(rand() * max);
  const syllable = () => pick(ONSETS) + pick(VOWELS) + pick(CODAS);
  const cap = (s) => s[0].toUpperCase() + s.slice(1);
  const initials = (n) => Array.from({ length: n }, () => pick(LETTERS)).join('');
  switch (Math.floor(rand() * 6)) {
    case 0: return `${cap(syllable() + syllable())}-${num(99)}`; // Tavren-47
    case 1: return `${initials(2 + Math.floor(rand() * 3))}-${num(999)}`; // KVT-112
    case 2: return `${cap(syllable())}${cap(syllable())}`; // MorDa
    case 3: return `${initials(3)} ${num(999)}`; // HBR 293
    case 4: return `${initials(2)}-${initials(2)}-${num(9)}`; // TK-MV-5
    default: return `${cap(syllable() + syllable())}${num(9)}`; // Kelvar7
  }
}

// `count` measured cell lines and a few more that the catalogue names without
// measurements. Names are unique ignoring case, since the by-cell file keys them
// lower-cased. A few measured lines have no details, the rest do.
export function makeCellLines(count, seed) {
  const rand = sequence(seed);
  const extra = Math.max(1, Math.round(count / 20));
  const seen = new Set();
  const lines = [];
  while (lines.length < count + extra) {
    const name = cellName(rand);
    if (seen.has(name.toLowerCase())) continue;
    seen.add(name.toLowerCase());
    const i = lines.length;
    lines.push({
      name,
      measured: i < count,
      described: i >= count || unit(hash(seed, i, 0xde7a11)) >= 0.08,
      details: PROFILES[hash(seed, i, 0x9a27) % PROFILES.length],
      effect: 0.25 * normal(hash(seed, i, 0xeff1), hash(seed, i, 0xeff2)),
      salt: hash(seed, i, 0x5a17),
    });
  }
  const measured = lines.slice(0, count);
  if (count >= 2 && measured.every((l) => l.described)) measured[count - 1].described = false;
  if (measured.every((l) => !l.described)) measured[0].described = true;
  return lines;
}

// ---------------------------------------------------------------------------
// Expression values

// Per gene: how many cell lines measure it, its typical level, its spread across
// lines and how often it is not expressed at all.
function geneModel(gene, seed) {
  const h = (k) => hash(seed, gene.index, k);
  const coverage = unit(h(1)) < 0.25 ? 1 : 0.35 + 0.65 * unit(h(2));
  const level = Math.min(7.5, Math.max(-3, 1 + 1.6 * normal(h(3), h(4))));
  const spread = 0.3 + unit(h(5));
  const silent = unit(h(6)) < 0.65 ? 0.01 : 0.05 + 0.45 * unit(h(7));
  return { salt: h(8), coverage, level, spread, silent };
}

const MAX_LOG = Math.log(30000);

// nTPM of a gene in a cell line, in tenths (so one decimal place), or -1 when the
// line has no measurement of that gene.
function tenths(gm, cell) {
  const h = mix32((gm.salt + cell.salt) ^ 0x2c1b3c6d);
  if (unit(h) >= gm.coverage) return -1;
  const h2 = mix32(h ^ 0x68e31da4);
  if (unit(h2) < gm.silent) return 0;
  const h3 = mix32(h2 ^ 0xb5297a4d);
  const h4 = mix32(h3 ^ 0x1b56c4e9);
  const log = Math.min(MAX_LOG, gm.level + cell.effect + gm.spread * normal(h3, h4));
  return Math.round(Math.exp(log) * 10);
}

// ---------------------------------------------------------------------------
// Writing

const CHUNK = 1 << 20;

// Collects text and writes it to the file descriptor in pieces of about 1 MB.
class ChunkWriter {
  constructor(fd) {
    this.fd = fd;
    this.buf = '';
  }
  write(s) {
    this.buf += s;
    if (this.buf.length >= CHUNK) this.flush();
  }
  flush() {
    if (this.buf !== '') fs.writeSync(this.fd, this.buf);
    this.buf = '';
  }
}

// Writes each file under a temporary name in the output folder and renames them
// all into place only once every file is complete, the by-gene file last (its
// presence marks a finished set). On failure the temporary files are removed and
// whatever the folder held before is left as it was.
function writeAll(out, writers) {
  for (const [name] of writers) {
    const final = path.join(out, name);
    if (fs.existsSync(final) && !fs.statSync(final).isFile()) throw new Error(`${final} is in the way: it is not a file`);
  }
  const done = [];
  try {
    for (const [name, produce] of writers) {
      const tmp = path.join(out, `.${name}.${process.pid}.tmp`);
      done.push([tmp, path.join(out, name)]);
      const fd = fs.openSync(tmp, 'w');
      try {
        const w = new ChunkWriter(fd);
        produce(w);
        w.flush();
      } finally {
        fs.closeSync(fd);
      }
    }
    const last = done.filter(([, final]) => path.basename(final) === FILES.byGene);
    for (const [tmp, final] of [...done.filter((d) => !last.includes(d)), ...last]) fs.renameSync(tmp, final);
  } catch (err) {
    for (const [tmp] of done) fs.rmSync(tmp, { force: true });
    throw err;
  }
}

const str = JSON.stringify;

// One top-level entry per line, so that the files stay readable and greppable.
function writeObject(w, entries) {
  w.write('{');
  let first = true;
  for (const [key, value] of entries) {
    w.write(`${first ? '\n' : ',\n'}${str(key)}:${value}`);
    first = false;
  }
  w.write('\n}\n');
}

export function generate({ out, genes: geneCount, cells: cellCount, seed }, table = readGeneTable()) {
  const genes = pickGenes(table, geneCount, seed);
  const models = genes.map((g) => geneModel(g, seed));
  const ids = rowIds(genes).map((id) => str(id));
  const names = genes.map((g) => str(g.symbol));
  const lines = makeCellLines(cellCount, seed);
  const measured = lines.filter((l) => l.measured);
  const catalogue = lines.filter((l) => l.described);
  const cellNames = measured.map((l) => str(l.name));
  const synonyms = buildSynonyms(genes, table);

  fs.mkdirSync(out, { recursive: true });

  writeAll(out, [
    [FILES.byCell, (w) => writeObject(w, (function* () {
      for (let c = 0; c < measured.length; c++) {
        const cell = measured[c];
        let rows = '';
        for (let g = 0; g < genes.length; g++) {
          const t = tenths(models[g], cell);
          if (t < 0) continue;
          rows += `${rows === '' ? '' : ','}{"gene":${ids[g]},"gene_name":${names[g]},"ntpm":${t / 10}}`;
        }
        yield [cell.name.toLowerCase(), `{"genes":[${rows}]}`];
      }
    })())],
    [FILES.byGene, (w) => writeObject(w, (function* () {
      for (let g = 0; g < genes.length; g++) {
        const gm = models[g];
        let rows = '';
        for (let c = 0; c < measured.length; c++) {
          const t = tenths(gm, measured[c]);
          if (t < 0) continue;
          rows += `${rows === '' ? '' : ','}{"cell":${cellNames[c]},"ntpm":${t / 10}}`;
        }
        yield [genes[g].key, `{"cells":[${rows}]}`];
      }
    })())],
    [FILES.allRnaCellLines, (w) => w.write(listJson(measured))],
    [FILES.foundCellLines, (w) => w.write(listJson(catalogue.filter((l) => l.measured)))],
    [FILES.cellNames, (w) => w.write(listJson(catalogue))],
    [FILES.atlas, (w) => writeObject(w, (function* () {
      // under the gene key for the gene card and under the symbol for the by-cell rows
      for (const g of genes) {
        const entry = str(annotation(g));
        yield [g.key, entry];
        if (g.symbol !== g.key) yield [g.symbol, entry];
      }
    })())],
    [FILES.synonyms, (w) => writeObject(w, (function* () {
      for (const [alias, key] of synonyms) yield [alias, str(key)];
    })())],
    [FILES.details, (w) => writeObject(w, (function* () {
      for (const l of catalogue) yield [l.name, str(l.details)];
    })())],
  ]);

  return { genes: genes.length, cells: measured.length, described: measured.filter((l) => l.described).length, synonyms: synonyms.size };
}

function listJson(lines) {
  return `[\n${lines.map((l) => str(l.name)).join(',\n')}\n]\n`;
}

// ---------------------------------------------------------------------------

function main(argv) {
  let opts;
  try {
    opts = parseArgs(argv);
  } catch (err) {
    if (!(err instanceof UsageError)) throw err;
    process.stderr.write(`make-sample-data: ${err.message}\n${USAGE}\n`);
    return 2;
  }
  if (opts.help) {
    process.stdout.write(`${USAGE}\n`);
    return 0;
  }
  try {
    const started = Date.now();
    const n = generate(opts);
    const secs = ((Date.now() - started) / 1000).toFixed(1);
    process.stdout.write(`wrote ${opts.out}: ${n.genes} genes, ${n.cells} cell lines (${n.described} with details), ${n.synonyms} synonyms in ${secs} s\n`);
    return 0;
  } catch (err) {
    process.stderr.write(`make-sample-data: ${err.message}\n`);
    return 1;
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = main(process.argv.slice(2));
}
