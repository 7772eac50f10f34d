// @vitest-environment jsdom
// Runs the entry script on an empty main page and checks the layout that App and PageFooter render.
import { beforeAll, describe, expect, it, vi } from 'vitest'
import GeneExplorer from '../src/components/GeneExplorer.vue'
import { installLayout } from './jsdom-layout.js'

let app

beforeAll(async () => {
  installLayout()
  // This page has no native side: the explorer's loading stops at its first call and says so.
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  document.body.innerHTML = '<div id="app"></div>'
  await import('../src/main.js')
  app = document.getElementById('app')
})

// Element nodes as "tag.class.class", text nodes as their text; whitespace-only text is markup layout.
const nodes = (el) =>
  [...el.childNodes]
    .filter((n) => n.nodeType !== 3 || n.textContent.trim() !== '')
    .map((n) => (n.nodeType === 3 ? n.textContent : [n.tagName.toLowerCase(), ...n.classList].join('.')))

describe('entry script', () => {
  it('mounts App on #app with PrimeVue installed without a theme', () => {
    const vue = app.__vue_app__
    expect(vue).toBeDefined()
    expect(vue.config.globalProperties.$primevue.config.theme).toBe('none')
    expect(document.querySelectorAll('style[data-primevue-style-id]')).toHaveLength(0)
  })
})

describe('App', () => {
  it('renders header, main and footer straight into #app', () => {
    expect(nodes(app)).toEqual(['header.text-center.p-5', 'main', 'div.row.m-0.p-3'])
    const header = app.querySelector('header')
    expect(nodes(header)).toEqual(['h1', 'h2'])
    expect(header.querySelector('h1').textContent).toBe('Tobrin Quorvel')
    expect(header.querySelector('h2').textContent).toBe('Pendrel')
  })

  it('holds one GeneExplorer in the main area', () => {
    const main = app.querySelector('main')
    expect(main.children).toHaveLength(1)
    expect(GeneExplorer.__scopeId).toBeTruthy()
    expect(main.firstElementChild.hasAttribute(GeneExplorer.__scopeId)).toBe(true)
  })
})

describe('PageFooter', () => {
  const footer = () => app.lastElementChild
  const link = (a) => ({
    text: a.textContent,
    href: a.getAttribute('href'),
    target: a.getAttribute('target'),
    rel: a.getAttribute('rel'),
    cls: a.getAttribute('class'),
  })

  it('has three equal columns with no breakpoint, in order', () => {
    expect(nodes(footer())).toEqual(['div.col-4', 'div.col-4.text-center', 'div.col-4.text-end'])
  })

  it.each([
    ['client firm', 0, 'Tobrin', 'tobrin'],
    ['maker', 2, 'Powered by Varnel', 'varnel'],
  ])('lays out the %s column: site, contact, mail address and social page', (_who, index, siteText, firm) => {
    const column = footer().children[index]
    expect(nodes(column)).toEqual(['p.mb-0', 'a.fs-6', ' | ', 'a.fs-6', 'a'])
    const [p, contact, mail, social] = column.children
    expect(nodes(p)).toEqual(['a'])
    expect(link(p.firstElementChild)).toEqual({
      text: siteText, href: `https://www.${firm}.example`, target: '_blank', rel: null, cls: null,
    })
    expect(link(contact)).toEqual({
      text: 'Contact', href: `https://www.${firm}.example/contact`, target: '_blank', rel: null, cls: 'fs-6',
    })
    expect(link(mail)).toEqual({
      text: `info@${firm}.example`, href: `mailto:info@${firm}.example`, target: '_blank', rel: null, cls: 'fs-6',
    })
    expect(link(social)).toEqual({
      text: '', href: `https://social.example/company/${firm}`, target: '_blank', rel: 'noopener noreferrer', cls: null,
    })
    expect(nodes(social)).toEqual(['i.fa-brands.fa-linkedin'])
  })

  it('shows the copyright notice in the middle column', () => {
    const column = footer().children[1]
    expect(nodes(column)).toEqual(['span.fs-6'])
    expect(column.textContent).toMatch(/©.*Varnel/)
  })
})
