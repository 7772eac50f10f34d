// The page shell in the real window: layout, the store's fallbacks and the splash page.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { screenshot, startDisplay, startSession, within } from './harness.mjs'

const ORIGIN = 'trama://localhost'
let display

before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

async function mainPageShown(driver) {
  const headings = await within(
    driver.executeScript(`
      const header = document.querySelector('#app > header')
      return header && [...header.querySelectorAll('h1, h2')].map((h) => h.tagName + ' ' + h.textContent)
    `),
  )
  return headings
}

describe('the main page', () => {
  let session
  before(async () => {
    session = await startSession(display.display, {
      // Every remote address goes to a closed port: the page must mount without the network.
      env: { GIO_USE_PROXY_RESOLVER: 'libproxy', http_proxy: 'http://127.0.0.1:9', https_proxy: 'http://127.0.0.1:9', no_proxy: '127.0.0.1,localhost' },
    })
  })
  after(() => session?.end())

  test('mounts with the header, a tall main area and the footer on one row', async () => {
    const { driver } = session
    assert.deepEqual(await mainPageShown(driver), ['H1 Tobrin Quorvel', 'H2 Pendrel'])
    const layout = await within(
      driver.executeScript(`
        const box = (e) => e.getBoundingClientRect()
        const columns = [...document.querySelectorAll('#app > .row > .col-4')].map(box)
        return {
          viewport: window.innerHeight,
          main: box(document.querySelector('#app > main')).height,
          tops: columns.map((c) => Math.round(c.top)),
          widths: columns.map((c) => c.width),
          row: document.querySelector('#app > .row').clientWidth,
          explorer: !!document.querySelector('#app > main > *'),
        }
      `),
    )
    assert.ok(layout.main >= 0.7 * layout.viewport, `main area ${layout.main} of ${layout.viewport}`)
    assert.equal(layout.tops.length, 3)
    assert.equal(new Set(layout.tops).size, 1, `footer columns on one row: ${layout.tops}`)
    const share = layout.widths.reduce((a, b) => a + b) / 3
    for (const w of layout.widths) assert.ok(Math.abs(w - share) < 1, `equal column widths: ${layout.widths}`)
    assert.ok(share * 3 > 0.9 * layout.row, `the columns fill the row: ${layout.widths} of ${layout.row}`)
    assert.ok(layout.explorer, 'the explorer is mounted in the main area')
    await screenshot(driver, 'main-page')
  })

  test('the icon font is served from the store and the remote web font is not reached', async () => {
    const { driver } = session
    const fonts = await within(
      driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1]
        document.fonts.ready.then(async () => {
          await document.fonts.load('900 16px "Font Awesome 6 Free"')
          const loaded = (family) =>
            [...document.fonts].filter((f) => f.family.replace(/"/g, '') === family && f.status === 'loaded').length
          done({ iconFaces: loaded('Font Awesome 6 Free'), lato: loaded('Lato') })
        })
      `),
    )
    assert.ok(fonts.iconFaces > 0, 'the solid icon font loads')
    assert.equal(fonts.lato, 0, 'no remote web font without the network')
  })

  test('every fallback of the store shows the main page', async () => {
    const { driver } = session
    for (const path of ['', '/', '/index.html?x=1#top', '/assets/', '/src/styles.css', '/Index.html', '//index.html', '/./assets/../index.html', '/%69ndex.html']) {
      await within(driver.get(ORIGIN + path))
      assert.deepEqual(await mainPageShown(driver), ['H1 Tobrin Quorvel', 'H2 Pendrel'], `for "${path}"`)
    }
  })

  test('the splash page is served with its loading picture', async () => {
    const { driver } = session
    await within(driver.get(`${ORIGIN}/splashscreen.html`))
    assert.equal(await within(driver.getTitle()), 'Varnel Quorvel Explorer')
    assert.equal(await within(driver.findElement(By.css('.container > h1')).getText()), 'Varnel Quorvel Explorer')
    const picture = await within(
      driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1]
        const img = document.querySelector('.row.center img')
        const report = () => done({ src: img.src, width: img.naturalWidth, complete: img.complete })
        img.complete ? report() : img.addEventListener('load', report) || img.addEventListener('error', report)
      `),
    )
    assert.equal(picture.src, `${ORIGIN}/ostrelle.gif`)
    assert.ok(picture.width > 0, 'the loading picture decodes')
    await screenshot(driver, 'splash-page')
  })
})
