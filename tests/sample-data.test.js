import { describe, it, expect, beforeAll, afterAll } from 'vitest';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { FILES, parseGeneTable, readGeneTable, buildSynonyms, rowIds } from '../scripts/make-sample-data.mjs';

const SCRIPT = fileURLToPath(new URL('../scripts/make-sample-data.mjs', import.meta.url));
const SMALL = ['--genes', '400', '--cells', '30', '--seed', '7'];

let tmp;
const generate = (args) => spawnSync(process.execPath, [SCRIPT, ...args], { encoding: 'utf8' });
const readDir = (dir) => Object.fromEntries(
  Object.entries(FILES).map(([k, name]) => [k, JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'))]),
);
const sameMembers = (obj, names) => expect(Object.keys(obj).sort()).toEqual([...names].sort());

function outDir(name, args) {
  const dir = path.join(tmp, name);
  const r = generate(['--out', dir, ...args]);
  expect(r.stderr).toBe('');
  expect(r.status).toBe(0);
  return dir;
}

beforeAll(() => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'sample-data-'));
});
afterAll(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
});

describe('a small generated set', () => {
  let dir, d, table;
  beforeAll(() => {
    dir = outDir('small', SMALL);
    d = readDir(dir);
    table = new Map(readGeneTable().map((r) => [r.key, r]));
  });

  it('holds exactly the eight files, with no temporary files left', () => {
    expect(fs.readdirSync(dir).sort()).toEqual(Object.values(FILES).sort());
  });

  it('gives by-gene and by-cell rows the shapes and keys the page reads', () => {
    expect(Object.keys(d.byGene)).toHaveLength(400);
    expect(Object.keys(d.byCell)).toHaveLength(30);
    const values = [];
    const lengths = new Set();
    for (const [key, entry] of Object.entries(d.byGene)) {
      expect(key).toBe(key.toLowerCase());
      sameMembers(entry, ['cells']);
      lengths.add(entry.cells.length);
      for (const row of entry.cells) {
        sameMembers(row, ['cell', 'ntpm']);
        expect(typeof row.cell).toBe('string');
        values.push(row.ntpm);
      }
    }
    for (const [key, entry] of Object.entries(d.byCell)) {
      expect(key).toBe(key.toLowerCase());
      sameMembers(entry, ['genes']);
      for (const row of entry.genes) {
        sameMembers(row, ['gene', 'gene_name', 'ntpm']);
        expect(typeof row.gene).toBe('string');
        expect(typeof row.gene_name).toBe('string');
      }
    }
    for (const v of values) {
      expect(typeof v).toBe('number');
      expect(v).toBeGreaterThanOrEqual(0);
      expect(Math.round(v * 10) / 10).toBe(v);
    }
    // sparse: lists of several lengths, some short of every cell line; some zeros, some fractions
    expect(lengths.size).toBeGreaterThan(5);
    expect(Math.min(...lengths)).toBeLessThan(30);
    expect(values).toContain(0);
    expect(values.some((v) => !Number.isInteger(v))).toBe(true);
  });

  it('holds the same measurements in the by-gene and the by-cell file', () => {
    const fromGenes = [];
    for (const [key, entry] of Object.entries(d.byGene)) {
      const name = d.atlas[key].name;
      for (const row of entry.cells) fromGenes.push(`${row.cell.toLowerCase()}\t${name}\t${row.ntpm}`);
    }
    const fromCells = [];
    for (const [cell, entry] of Object.entries(d.byCell)) {
      for (const row of entry.genes) fromCells.push(`${cell}\t${row.gene_name}\t${row.ntpm}`);
    }
    expect(fromGenes.length).toBeGreaterThan(1000);
    expect(fromCells.sort()).toEqual(fromGenes.sort());
  });

  it('identifies each by-cell row by its Ensembl id, or its symbol when it has none, once per cell line', () => {
    for (const entry of Object.values(d.byCell)) {
      const ids = entry.genes.map((r) => r.gene);
      expect(new Set(ids).size).toBe(ids.length);
      for (const row of entry.genes) {
        const ensembl = d.atlas[row.gene_name].ensemble;
        expect([ensembl, row.gene_name]).toContain(row.gene);
        if (ensembl === '') expect(row.gene).toBe(row.gene_name);
      }
    }
  });

  it('annotates every gene from the table, under its key and under its symbol', () => {
    const keys = Object.keys(d.byGene);
    expect(Object.keys(d.atlas).sort()).toEqual([...keys, ...keys.map((k) => d.atlas[k].name)].sort());
    for (const key of keys) {
      const row = table.get(key);
      const entry = d.atlas[key];
      expect(entry).toEqual({
        synonyms: [row.symbol, ...row.aliases].join(','),
        description: row.description,
        ensemble: row.ensembl,
        name: row.symbol,
        uniprot: row.uniprot,
      });
      expect(d.atlas[row.symbol]).toEqual(entry);
    }
    expect(d.atlas.tp53.synonyms).toBe('TP53,BCC7,BMFS5,LFS1,P53,TRP53');
    expect(d.atlas.TP53).toEqual(d.atlas.tp53);
  });

  it('maps synonyms to gene keys without hiding any gene', () => {
    const entries = Object.entries(d.synonyms);
    expect(entries.length).toBeGreaterThan(400);
    for (const [alias, key] of entries) {
      expect(alias).toBe(alias.trim().toLowerCase());
      expect(d.byGene).toHaveProperty([key]);
      expect(table.has(alias)).toBe(false);
      expect(table.get(key).aliases.map((a) => a.toLowerCase())).toContain(alias);
    }
    expect(d.synonyms.p53).toBe('tp53');
    expect(d.synonyms['k-ras 2']).toBe('kras');
    // ACTB is an alias of POTEF, and both are in the set: "actb" must stay ACTB's key
    expect(table.get('potef').aliases).toContain('ACTB');
    expect(d.byGene).toHaveProperty(['potef']);
    expect(d.synonyms).not.toHaveProperty(['actb']);
  });

  it('describes cell lines under the names the by-gene rows use, leaving a few measured lines out', () => {
    const measured = d.allRnaCellLines;
    expect(measured).toHaveLength(30);
    expect(new Set(measured.map((n) => n.toLowerCase())).size).toBe(30);
    for (const n of measured) expect(n).toBe(n.trim());
    expect(Object.keys(d.byCell).sort()).toEqual(measured.map((n) => n.toLowerCase()).sort());
    const inRows = new Set(Object.values(d.byGene).flatMap((e) => e.cells.map((r) => r.cell)));
    expect([...inRows].sort()).toEqual([...measured].sort());

    for (const entry of Object.values(d.details)) {
      sameMembers(entry, ['category', 'part']);
      for (const list of [entry.category, entry.part]) {
        expect(Array.isArray(list)).toBe(true);
        for (const t of list) expect(typeof t).toBe('string');
      }
    }
    const described = measured.filter((n) => n in d.details);
    expect(described.length).toBeGreaterThan(0);
    expect(described.length).toBeLessThan(30);
    expect(d.foundCellLines).toEqual(described);
    expect(Object.keys(d.details)).toEqual(d.cellNames);
  });
});

describe('the whole gene table', () => {
  it('makes a gene key for every row and never lets a synonym hide one', () => {
    const d = readDir(outDir('all', ['--genes', 'all', '--cells', '3']));
    const table = readGeneTable();
    expect(Object.keys(d.byGene).sort()).toEqual(table.map((r) => r.key).sort());
    for (const [alias, key] of Object.entries(d.synonyms)) {
      expect(d.byGene).not.toHaveProperty([alias]);
      expect(d.byGene).toHaveProperty([key]);
    }
    // Ensembl ids that several genes share still give one row per gene in a cell line
    for (const entry of Object.values(d.byCell)) {
      expect(new Set(entry.genes.map((r) => r.gene)).size).toBe(entry.genes.length);
    }
    expect(Object.keys(d.byCell)).toHaveLength(3);
  });
});

describe('gene table helpers', () => {
  const TABLE = [
    'symbol\taliases\tdescription\tensembl\tuniprot',
    'ALPHA\tAL1,Shared,BETA,alpha\talpha protein\tENSG01\tP1',
    'BETA\tshared,B1\tbeta protein\tENSG01\t',
    'DELTA\t\tdelta protein\t\tP4',
    'GAMMA\tGAM,DELTA\tgamma protein\tENSG03\tP3',
  ].join('\n');

  it('picks one gene per synonym and leaves out aliases that are gene keys anywhere in the table', () => {
    const rows = parseGeneTable(TABLE);
    const set = rows.filter((r) => r.symbol !== 'DELTA');
    // "shared": first gene in symbol order; "beta", "alpha" (own symbol) and "delta" (not in the set) are gene keys
    expect(Object.fromEntries(buildSynonyms(set, rows))).toEqual({
      al1: 'alpha', shared: 'alpha', b1: 'beta', gam: 'gamma',
    });
    // a shared Ensembl id goes to the first gene; the next and one without an id fall back to the symbol
    expect(rowIds(rows)).toEqual(['ENSG01', 'BETA', 'DELTA', 'ENSG03']);
  });

  it.each([
    ['a wrong header', 'symbol\tdescription\nA\tx', /unexpected header/],
    ['a short line', `${TABLE}\nEPSILON\tE1\teps`, /line 6 is malformed/],
    ['symbols equal ignoring case', `${TABLE}\nAlpha\t\tx\t\t`, /Alpha and ALPHA/],
  ])('rejects a table with %s', (_, text, message) => {
    expect(() => parseGeneTable(text)).toThrow(message);
  });
});

describe('determinism', () => {
  it('writes byte-identical files for the same flags and other values for another seed', () => {
    const a = outDir('run-a', SMALL);
    const b = outDir('run-b', SMALL);
    for (const name of Object.values(FILES)) {
      expect(fs.readFileSync(path.join(b, name)).equals(fs.readFileSync(path.join(a, name))), name).toBe(true);
    }
    const c = outDir('run-c', [...SMALL.slice(0, -1), '8']);
    expect(fs.readFileSync(path.join(c, FILES.byGene)).equals(fs.readFileSync(path.join(a, FILES.byGene)))).toBe(false);
  });
});

describe('bad flags', () => {
  it.each([
    [[], /--out DIR is required/],
    [['--out'], /--out needs a value/],
    [['--out', '--genes', '5'], /--out needs a value/],
    [['--genes', '0'], /--genes must be .*"0"/],
    [['--genes', 'many'], /--genes must be .*"many"/],
    [['--genes', '2.5'], /--genes must be/],
    [['--cells', '-3'], /--cells must be .*"-3"/],
    [['--cells', ''], /--cells must be/],
    [['--seed', 'abc'], /--seed must be/],
    [['--seed', '4294967296'], /--seed must be/],
    [['--cells', '5', '--cells', '6'], /--cells is given twice/],
    [['--colour', 'red'], /unknown argument: --colour/],
  ])('%j is refused with a clear message and writes nothing', (args, message) => {
    const dir = path.join(tmp, 'refused');
    const withOut = args.length === 0 || args[0] === '--out' ? args : ['--out', dir, ...args];
    const r = generate(withOut);
    expect(r.status).toBe(2);
    expect(r.stderr).toMatch(message);
    expect(r.stderr).toMatch(/usage:/);
    expect(fs.existsSync(dir)).toBe(false);
  });

  it('leaves an earlier set as it was when a file cannot be replaced', () => {
    const dir = outDir('earlier', ['--genes', '10', '--cells', '2']);
    const before = fs.readFileSync(path.join(dir, FILES.byGene));
    fs.rmSync(path.join(dir, FILES.synonyms));
    fs.mkdirSync(path.join(dir, FILES.synonyms));
    const r = generate(['--out', dir, '--genes', '20', '--cells', '4']);
    expect(r.status).toBe(1);
    expect(r.stderr).toMatch(/synonym_dict\.json is in the way/);
    expect(fs.readFileSync(path.join(dir, FILES.byGene)).equals(before)).toBe(true);
    expect(fs.readdirSync(dir).filter((n) => n.endsWith('.tmp'))).toEqual([]);
  });

  it('reports an output path that is a file, and leaves the file alone', () => {
    const file = path.join(tmp, 'not-a-folder');
    fs.writeFileSync(file, 'keep me');
    const r = generate(['--out', file, '--genes', '10', '--cells', '2']);
    expect(r.status).toBe(1);
    expect(r.stderr).toMatch(/make-sample-data: .*not-a-folder/);
    expect(fs.readFileSync(file, 'utf8')).toBe('keep me');
  });
});
