// A file dropped on the window: the window takes it, and the page and its state stay.
import assert from 'node:assert/strict'
import { spawn, execFileSync } from 'node:child_process'
import { writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, describe, test } from 'node:test'
import { BUILD, startDisplay, startSession, waitFor, within } from './harness.mjs'

let display

before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

// Starts the drag source window at (x, y) offering the address; answers { child, output }.
async function dragSource(x, y, uri) {
  const child = spawn(join(BUILD, 'x-drag-source'), [String(x), String(y), uri], {
    env: { ...process.env, DISPLAY: display.display, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' },
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  const source = { child, output: '' }
  child.stdout.on('data', (chunk) => (source.output += chunk))
  xdotool('search', '--sync', '--onlyvisible', '--name', '^drag source$')
  return source
}

function xdotool(...args) {
  return execFileSync('xdotool', args, {
    env: { ...process.env, DISPLAY: display.display },
    encoding: 'utf8',
    timeout: 20_000,
  })
}

// Presses the button on the source, moves in steps over the target point and lets go there.
function drag(from, to) {
  xdotool('mousemove', String(from[0]), String(from[1]))
  xdotool('mousedown', '1')
  const steps = 12
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from[0] + ((to[0] - from[0]) * i) / steps)
    const y = Math.round(from[1] + ((to[1] - from[1]) * i) / steps)
    xdotool('mousemove', String(x), String(y), 'sleep', '0.05')
  }
  xdotool('mousemove', String(to[0] + 3), String(to[1] + 3), 'sleep', '0.2')
  xdotool('mouseup', '1')
}

describe('dropping on the window', () => {
  let session
  before(async () => {
    session = await startSession(display.display)
  })
  after(() => session?.end())

  // Left to the webview, a dropped page address (of this origin or the web) replaces the page;
  // a file address it refuses by itself.
  test('leaves the page where it is, with its state, whatever is dropped', async () => {
    const { driver, folder } = session
    const file = join(folder.dir, 'dropped.html')
    writeFileSync(file, '<!doctype html><title>dropped</title><p>dropped</p>')
    const before = await within(
      driver.executeScript(`window.__stateBeforeTheDrop = 'kept'; return { url: location.href, title: document.title }`),
    )
    assert.equal(before.url, 'trama://localhost/index.html')

    for (const uri of ['trama://localhost/splashscreen.html', 'http://127.0.0.1:9/elsewhere.html', `file://${file}`]) {
      // The program's window is at the origin of the screen (no window manager), 1200 × 900.
      const source = await dragSource(1350, 100, uri)
      try {
        drag([1450, 200], [600, 450])
        await waitFor(() => source.output.includes('drag ended'), 20_000, 'the end of the drag')
      } finally {
        source.child.kill()
      }
      const after = await within(
        driver.executeScript(`return { url: location.href, title: document.title, state: window.__stateBeforeTheDrop }`),
      )
      assert.deepEqual(after, { ...before, state: 'kept' }, `after dropping ${uri}`)
    }
  })
})
