// Builds the page the way the program's build does and checks what the store will serve.
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join, posix } from 'node:path'
import { fileURLToPath } from 'node:url'
import { JSDOM } from 'jsdom'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'

const root = dirname(dirname(fileURLToPath(import.meta.url)))
const SCRIPT = '/assets/index-D11C8K8p.js'
const STYLE = '/assets/index-CGE9XA-J.css'

let out
const read = (key) => readFileSync(join(out, key))
const text = (key) => read(key).toString('utf8')
const has = (key) => existsSync(join(out, key))
const page = (key) => new JSDOM(text(key)).window.document

function listFiles(dir, prefix = '') {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory()
      ? listFiles(join(dir, entry.name), `${prefix}${entry.name}/`)
      : [`/${prefix}${entry.name}`],
  )
}

// One label per element, so that a sequence of elements compares as a list of texts.
function describeElement(el) {
  const attrs = [...el.attributes]
    .filter((a) => a.name !== 'crossorigin')
    .map((a) => `${a.name}=${a.value}`)
    .sort()
  return [el.tagName.toLowerCase(), ...attrs].join(' ')
}

// The selectors of a style sheet, each of a list apart, in a form that the minifier does not change.
function selectorsOf(sheet) {
  const split = (list) => {
    const parts = ['']
    let depth = 0
    for (const ch of list) {
      if (ch === '(' || ch === '[') depth++
      if (ch === ')' || ch === ']') depth--
      if (ch === ',' && depth === 0) parts.push('')
      else parts[parts.length - 1] += ch
    }
    return parts
  }
  const normal = (s) =>
    s
      .replace(/\s+/g, '')
      .replace(/"/g, '')
      .replace(/::/g, ':')
      .replace(/^\*(?=[:[.])/, '')
      .replace(/\(even\)/g, '(2n)')
      .replace(/^100%$/, 'to')
      .replace(/^0%$/, 'from')
  const rules = sheet.replace(/\/\*[\s\S]*?\*\//g, '').match(/[^{};]+(?=\{)/g)
  return new Set(rules.flatMap(split).map(normal))
}

beforeAll(() => {
  out = mkdtempSync(join(tmpdir(), 'page-build-'))
  const vite = join(dirname(createRequire(import.meta.url).resolve('vite/package.json')), 'bin/vite.js')
  const env = { ...process.env, NODE_ENV: 'production' }
  delete env.VITEST
  execFileSync(process.execPath, [vite, 'build', '--outDir', out, '--emptyOutDir', '--logLevel', 'error'], {
    cwd: root,
    env,
    stdio: ['ignore', 'ignore', 'pipe'],
  })
}, 120_000)

afterAll(() => {
  if (out) rmSync(out, { recursive: true, force: true })
})

describe('build output', () => {
  it('holds exactly one script and one style sheet, under their fixed names', () => {
    expect(readdirSync(join(out, 'assets')).sort()).toEqual(['index-CGE9XA-J.css', 'index-D11C8K8p.js'])
  })

  it('holds the pages and pictures at the top of the output', () => {
    const files = listFiles(out)
    for (const key of ['/index.html', '/splashscreen.html', '/ostrelle.gif', '/pendrel.svg', '/trama.svg']) {
      expect(files).toContain(key)
    }
    // Nothing of the sources leaks into the output (the splash page's style sheet stays missing).
    expect(files.filter((key) => key.startsWith('/src/'))).toEqual([])
  })

  it('bundles Bootstrap with Popper and the libraries into the entry script', () => {
    const js = text(SCRIPT)
    expect(js).toContain('bs.modal') // Bootstrap's components
    expect(js).toContain('preventOverflow') // Popper's modifiers
    expect(js).toContain('Tobrin Quorvel') // the page's own components
    expect(js).not.toMatch(/\bimport\s*\(|\bfrom\s*["']/) // self-contained: no further chunks
  })
})

describe('main page', () => {
  it('holds its elements in the order the store serves them', () => {
    const doc = page('/index.html')
    expect(doc.documentElement.getAttribute('lang')).toBe('en')
    const head = [...doc.head.children]
    const iconFont = head.filter((el) => el.matches('link[href^="/fontawesome/"]'))
    expect(iconFont.map(describeElement)).toEqual(['link href=/fontawesome/css/all.min.css rel=stylesheet'])
    expect(head.filter((el) => !iconFont.includes(el)).map(describeElement)).toEqual([
      'meta charset=UTF-8',
      'link href=/pendrel.svg rel=icon type=image/svg+xml',
      'meta content=width=device-width, initial-scale=1.0 name=viewport',
      'title',
      `script src=${SCRIPT} type=module`,
      `link href=${STYLE} rel=stylesheet`,
    ])
    expect(doc.title.trim()).not.toBe('')
    expect([...doc.body.children].map(describeElement)).toEqual(['div id=app'])
    expect(doc.getElementById('app').childNodes).toHaveLength(0)
  })

  it('links only files that the output holds', () => {
    const doc = page('/index.html')
    const links = [...doc.querySelectorAll('[src], [href]')].map((el) => el.getAttribute('src') ?? el.getAttribute('href'))
    expect(links).toHaveLength(4)
    for (const key of links) {
      expect(key.startsWith('/') && !key.startsWith('//'), key).toBe(true)
      expect(has(key), key).toBe(true)
    }
    expect(text('/pendrel.svg')).toMatch(/^<svg[\s>]/)
  })

  it('refers to the framework logo nowhere', () => {
    expect(text('/trama.svg')).toMatch(/^<svg[\s>]/)
    for (const key of ['/index.html', '/splashscreen.html', SCRIPT, STYLE]) {
      expect(text(key)).not.toContain('trama.svg')
    }
  })
})

describe('style sheet', () => {
  const bootstrapStart = (css) => css.indexOf(':root,[data-bs-theme=light]{')

  it('begins with the character set and the web-font import', () => {
    const css = text(STYLE)
    expect(css.startsWith('@charset "UTF-8";@import')).toBe(true)
    const m = css.match(/^@charset "UTF-8";@import\s*(?:url\()?\s*["']([^"']+)["']\s*\)?\s*;/)
    expect(m).not.toBeNull()
    const url = new URL(m[1])
    expect(url.protocol).toBe('https:')
    expect(url.searchParams.getAll('family')).toEqual([
      'Lato:ital,wght@0,100;0,300;0,400;0,700;0,900;1,100;1,300;1,400;1,700;1,900',
      'Raleway:wght@300',
    ])
    expect(url.searchParams.get('display')).toBe('swap')
    // No other at-rule of that kind further down, where a browser would ignore it.
    expect(css.slice(m[0].length)).not.toMatch(/@import|@charset/)
  })

  it("puts the footer's, the explorer's and App's scoped rules, in that order, before Bootstrap", () => {
    const css = text(STYLE)
    const start = bootstrapStart(css)
    expect(start).toBeGreaterThan(0)
    const own = css.slice(0, start)
    const ids = [...new Set(own.match(/data-v-[0-9a-f]+/g))]
    expect(ids).toHaveLength(3)
    const [footer, explorer, app] = ids
    expect(own).toContain(`a[${footer}]{color:#000;text-decoration:none}`)
    expect(own).toContain(`a[${footer}]:hover{text-decoration:underline}`)
    expect(own).toContain(`[${app}]{font-family:Lato}`) // every element of App, no fallback family
    expect(own).toContain(`header[${app}]{background-color:#f0f0f0}`)
    expect(own).toContain(`main[${app}]{min-height:70vh;background-color:#f0f0f0}`)
    expect(own).toContain(`h1[${app}]{font-size:1.5em}`)
    expect(own).toContain(`h2[${app}]{font-size:1.2em}`)
    expect(own.indexOf(footer)).toBeLessThan(own.indexOf(explorer))
    expect(own.lastIndexOf(explorer)).toBeLessThan(own.indexOf(app))
    // Each is a component's scope attribute, and none of the components' rules comes after Bootstrap.
    const js = text(SCRIPT)
    for (const id of ids) expect(js).toContain(id)
    expect(css.slice(start)).not.toContain('[data-v-')
  })

  it("holds the explorer's scoped rules, with the overrides that beat Bootstrap's", () => {
    const css = text(STYLE)
    const own = css.slice(0, bootstrapStart(css))
    const explorer = [...new Set(own.match(/data-v-[0-9a-f]+/g))][1]
    const rule = (selector, body) => `${selector.replaceAll('@', `[${explorer}]`)}{${body}}`
    for (const expected of [
      rule('h3@', 'font-size:1.1em'),
      rule('input@', 'border:1px solid grey'),
      rule('button@,input@', 'height:40px!important'),
      rule('.results@', 'overflow-y:auto'),
      rule('.btn-primary@', 'background:#bc0000!important;border:none!important;width:150px'),
      rule('.btn-primary@:hover', 'background:#8e0101!important;border:none!important'),
      rule('a@', 'color:#bc0000!important'),
      rule('a@:hover', 'color:#8e0101!important'),
    ]) {
      expect(own).toContain(expected)
    }
  })

  it('ends with the whole Bootstrap 5.3.3 style sheet but its rule for what follows a legend', () => {
    const css = text(STYLE)
    const start = bootstrapStart(css)
    expect(css.slice(0, start)).toContain('Bootstrap  v5.3.3')
    expect(css.trimEnd().endsWith('.d-print-none{display:none!important}}')).toBe(true)
    // Every selector of Bootstrap's own sheet is there, up to the minifier's rewriting of it.
    const source = readFileSync(join(root, 'node_modules/bootstrap/dist/css/bootstrap.css'), 'utf8')
    const built = selectorsOf(css.slice(start))
    const wanted = selectorsOf(source)
    expect(wanted.size).toBeGreaterThan(2000)
    expect([...wanted].filter((s) => !built.has(s))).toEqual(['legend+*'])
    expect(built.has('legend')).toBe(true)
  })
})

describe('icon font', () => {
  const CSS = '/fontawesome/css/all.min.css'

  it('carries the solid, regular and brands faces and the pulse-spin animation', () => {
    const css = text(CSS)
    const faces = css.match(/@font-face\{[^}]*\}/g) ?? []
    const face = (family, weight) =>
      faces.some((f) => f.includes(`font-family:"${family}"`) && f.includes(`font-weight:${weight}`))
    expect(face('Font Awesome 6 Free', 900)).toBe(true) // solid
    expect(face('Font Awesome 6 Free', 400)).toBe(true) // regular
    expect(face('Font Awesome 6 Brands', 400)).toBe(true)
    expect(css).toMatch(/\.fa-spin-pulse\{[^}]*animation-name:fa-spin/)
    expect(css).toMatch(/@keyframes fa-spin\{/)
    for (const name of ['fa-solid', 'fa-regular', 'fa-brands', 'fa-magnifying-glass', 'fa-file-excel', 'fa-spinner', 'fa-linkedin']) {
      expect(css, name).toMatch(new RegExp(`\\.${name}[,:{]`))
    }
  })

  it('finds every font file it refers to beside it', () => {
    const urls = [...text(CSS).matchAll(/url\(([^)]+)\)/g)].map((m) => m[1].replace(/^["']|["']$/g, ''))
    expect(urls.length).toBeGreaterThanOrEqual(6)
    for (const url of urls) {
      const key = posix.normalize(posix.join(posix.dirname(CSS), url))
      expect(has(key), key).toBe(true)
    }
  })
})

describe('splash page', () => {
  it('is served as written: a plain page with its own links and the loading picture', () => {
    const doc = page('/splashscreen.html')
    expect(doc.documentElement.getAttribute('lang')).toBe('en')
    expect([...doc.head.children].map(describeElement)).toEqual([
      'meta charset=UTF-8',
      'link href=/src/styles.css rel=stylesheet',
      'meta content=width=device-width, initial-scale=1.0 name=viewport',
      'title',
    ])
    expect(doc.title).toBe('Varnel Quorvel Explorer')
    expect(doc.querySelectorAll('script')).toHaveLength(0)

    const body = [...doc.body.children]
    expect(body.map(describeElement)).toEqual(['div class=container'])
    const [h1, site, mail, loading] = body[0].children
    expect(body[0].children).toHaveLength(4)
    expect(h1.outerHTML).toBe('<h1>Varnel Quorvel Explorer</h1>')
    expect(site.getAttribute('target')).toBe('_blank')
    expect(site.getAttribute('href')).toMatch(/^https:\/\/[^/]+/)
    expect(site.textContent).toBe(site.getAttribute('href'))
    expect(mail.getAttribute('target')).toBe('_blank')
    expect(mail.getAttribute('href')).toBe(`mailto:${mail.textContent}`)
    expect(mail.textContent).toMatch(/^[^@\s]+@[^@\s]+$/)
    expect(describeElement(loading)).toBe('div class=row center')
    expect([...loading.children].map(describeElement)).toEqual(['h5', 'br', 'img src=ostrelle.gif'])
    expect(loading.children[0].textContent).toBe('Loading DBs...')
  })

  it('shows a looping GIF animation', () => {
    const gif = read('/ostrelle.gif')
    expect(gif.subarray(0, 6).toString('latin1')).toBe('GIF89a')
    expect(gif.includes(Buffer.from('NETSCAPE2.0'))).toBe(true) // the loop extension
    // A graphic control block (0x21 0xF9, length 4) stands before each frame.
    let frames = 0
    for (let i = gif.indexOf(Buffer.from([0x21, 0xf9, 0x04])); i >= 0; i = gif.indexOf(Buffer.from([0x21, 0xf9, 0x04]), i + 1)) frames++
    expect(frames).toBeGreaterThan(1)
  })
})
