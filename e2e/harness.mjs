// Runs the real program under a virtual display and drives it over WebKit's WebDriver.
//
// Each session gets a folder of its own: a hard link (or copy) of the test build of the program,
// its "assets" data folder and a private XDG data folder, so that tests share nothing.
import { spawn, execFileSync } from 'node:child_process'
import { copyFileSync, linkSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { Builder } from 'selenium-webdriver'

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..')
export const BUILD = process.env.PENDREL_BUILD ?? join(ROOT, 'build/native')
export const ARTIFACTS = join(ROOT, 'build/test-artifacts')
const PROGRAM = join(BUILD, 'pendrel-automation')
const STEP_TIMEOUT_MS = 20_000

// Rejects when the promise does not settle in time: a session that cannot start hangs silently.
export function within(promise, ms = STEP_TIMEOUT_MS, what = 'WebDriver step') {
  let timer
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms)
    }),
  ]).finally(() => clearTimeout(timer))
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolvePort(port))
    })
  })
}

async function waitFor(check, ms, what) {
  const end = Date.now() + ms
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`)
    await new Promise((r) => setTimeout(r, 50))
  }
}

// One Xvfb for the whole test file.
export async function startDisplay() {
  const dir = mkdtempSync(join(tmpdir(), 'pendrel-display-'))
  const fdFile = join(dir, 'display')
  const xvfb = spawn('sh', ['-c', `exec Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"${fdFile}"`], {
    stdio: 'ignore',
  })
  const number = await waitFor(() => {
    try {
      return readFileSync(fdFile, 'utf8').trim()
    } catch {
      return ''
    }
  }, 10_000, 'the virtual display')
  return {
    display: `:${number}`,
    stop() {
      xvfb.kill()
      rmSync(dir, { recursive: true, force: true })
    },
  }
}

// Places the program in a fresh folder with the data files given as { name: text }.
export function programFolder(data = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'pendrel-e2e-'))
  const binary = join(dir, 'pendrel')
  try {
    linkSync(PROGRAM, binary)
  } catch {
    copyFileSync(PROGRAM, binary)
    execFileSync('chmod', ['+x', binary])
  }
  // trama's web process extension is loaded from its folder beside the executable.
  mkdirSync(join(dir, 'web-extensions'))
  for (const name of readdirSync(join(BUILD, 'web-extensions')))
    copyFileSync(join(BUILD, 'web-extensions', name), join(dir, 'web-extensions', name))
  mkdirSync(join(dir, 'assets'))
  for (const [name, text] of Object.entries(data)) writeFileSync(join(dir, 'assets', name), text)
  mkdirSync(join(dir, 'xdg-data'))
  return { dir, binary }
}

function pidsOf(binary) {
  try {
    return execFileSync('pgrep', ['-f', `^${binary}`], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean)
      .map(Number)
  } catch {
    return []
  }
}

// Starts WebKitWebDriver and a session of the program; answers { driver, folder, end }.
export async function startSession(display, { data = {}, env = {} } = {}) {
  const folder = programFolder(data)
  const port = await freePort()
  const webdriver = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: join(folder.dir, 'xdg-data'),
      GSETTINGS_BACKEND: 'memory',
      NO_AT_BRIDGE: '1',
      ...env,
    },
  })
  let log = ''
  webdriver.stderr.on('data', (chunk) => (log += chunk))
  const ended = () => {
    webdriver.kill('SIGKILL')
    // WebKitWebDriver leaves the program running when it is killed: stop it by its own pids.
    for (const pid of pidsOf(folder.binary)) {
      try {
        process.kill(pid, 'SIGKILL')
      } catch {}
    }
    rmSync(folder.dir, { recursive: true, force: true })
  }
  try {
    await waitFor(
      () => fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok, () => false),
      10_000,
      'WebKitWebDriver',
    )
    const driver = await within(
      new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: 'Pendrel',
          'webkitgtk:browserOptions': { binary: folder.binary, args: ['--automation'] },
        })
        .build(),
      STEP_TIMEOUT_MS,
      'session start',
    )
    return {
      driver,
      folder,
      async end() {
        try {
          await within(driver.quit(), 5_000, 'session end')
        } catch {}
        ended()
      },
      log: () => log,
    }
  } catch (error) {
    ended()
    error.message += `\nWebKitWebDriver said:\n${log}`
    throw error
  }
}

// Waits two animation frames, so that a screenshot shows what was just drawn.
export async function settle(driver) {
  await within(
    driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()))',
    ),
  )
}

export async function screenshot(driver, name) {
  await settle(driver)
  mkdirSync(ARTIFACTS, { recursive: true })
  const path = join(ARTIFACTS, `${name}.png`)
  writeFileSync(path, Buffer.from(await within(driver.takeScreenshot()), 'base64'))
  return path
}
