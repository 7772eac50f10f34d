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

// Polls `check` every `every` ms until it answers something true, and answers that. A check that
// throws counts as not yet; its last error is named if time runs out.
export async function waitFor(check, ms, what, every = 50) {
  const end = Date.now() + ms
  let failure = null
  for (;;) {
    try {
      const value = await check()
      if (value) return value
    } catch (error) {
      failure = error
    }
    if (Date.now() > end)
      throw new Error(`timed out waiting for ${what}${failure ? ` (last error: ${failure.message})` : ''}`)
    await new Promise((r) => setTimeout(r, every))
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

// Places the program in a fresh folder with the data files given as { name: text }, and with
// every file of the folder `assets` (hard-linked where it can be, else copied). With `exitCode`,
// the program is started through a small script that records its exit status.
export function programFolder(data = {}, { exitCode = false, assets = null } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'pendrel-e2e-'))
  const binary = join(dir, 'pendrel')
  const program = exitCode ? join(dir, 'pendrel-program') : binary
  try {
    linkSync(PROGRAM, program)
  } catch {
    copyFileSync(PROGRAM, program)
    execFileSync('chmod', ['+x', program])
  }
  if (exitCode)
    writeFileSync(binary, `#!/bin/sh\n'${program}' "$@"\necho $? > '${join(dir, 'exit-code')}'\n`, { mode: 0o755 })
  // trama's web process extension is loaded from its folder beside the executable.
  mkdirSync(join(dir, 'web-extensions'))
  for (const name of readdirSync(join(BUILD, 'web-extensions')))
    copyFileSync(join(BUILD, 'web-extensions', name), join(dir, 'web-extensions', name))
  mkdirSync(join(dir, 'assets'))
  if (assets)
    for (const name of readdirSync(assets)) {
      try {
        linkSync(join(assets, name), join(dir, 'assets', name))
      } catch {
        copyFileSync(join(assets, name), join(dir, 'assets', name))
      }
    }
  for (const [name, text] of Object.entries(data)) writeFileSync(join(dir, 'assets', name), text)
  mkdirSync(join(dir, 'xdg-data'))
  return { dir, binary, program }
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

// Registers a desktop handler for the given URL schemes in the session's own XDG folders; it
// appends every address it is given as a line to `received`.
function registerUrlHandler(dir, schemes) {
  const received = join(dir, 'opened-addresses')
  const script = join(dir, 'url-handler.sh')
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${received}'\n`, { mode: 0o755 })
  mkdirSync(join(dir, 'xdg-data', 'applications'), { recursive: true })
  mkdirSync(join(dir, 'xdg-config'), { recursive: true })
  const types = schemes.map((s) => `x-scheme-handler/${s}`)
  writeFileSync(
    join(dir, 'xdg-data', 'applications', 'pendrel-test-handler.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test handler\nExec=${script} %u\nMimeType=${types.join(';')};\nNoDisplay=true\n`,
  )
  writeFileSync(
    join(dir, 'xdg-config', 'mimeapps.list'),
    `[Default Applications]\n${types.map((t) => `${t}=pendrel-test-handler.desktop`).join('\n')}\n`,
  )
  return () => {
    try {
      return readFileSync(received, 'utf8').split('\n').filter(Boolean)
    } catch {
      return []
    }
  }
}

// Starts WebKitWebDriver and a session of the program (data files as for programFolder);
// answers { driver, folder, end, log, opened }. With `urlHandler`, the addresses that the
// program hands to the desktop's default handler for http, https, mailto and tel are recorded
// and `opened()` answers them.
//
// `through` is a command line that WebKitWebDriver (and so the program) is started under, such as
// one that drops capabilities.
export async function startSession(
  display,
  { data = {}, assets = null, env = {}, urlHandler = false, exitCode = false, through = [] } = {},
) {
  const folder = programFolder(data, { exitCode, assets })
  const opened = urlHandler ? registerUrlHandler(folder.dir, ['http', 'https', 'mailto', 'tel']) : () => []
  if (urlHandler) env = { XDG_CONFIG_HOME: join(folder.dir, 'xdg-config'), ...env }
  const port = await freePort()
  const command = [...through, 'WebKitWebDriver', `--port=${port}`]
  // The program starts in its folder: whatever it writes to a relative path stays in there, and
  // a save dialog starts there.
  const webdriver = spawn(command[0], command.slice(1), {
    cwd: folder.dir,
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
    for (const pid of pidsOf(folder.program)) {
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
      opened,
      // The program's own process ids (the UI process; not its web processes).
      pids: () => pidsOf(folder.program),
      // The recorded exit status once the program has ended (with `exitCode`), else null.
      exitCode: () => {
        try {
          return Number(readFileSync(join(folder.dir, 'exit-code'), 'utf8'))
        } catch {
          return null
        }
      },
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

// Runs `body` (the text of an async function body, with `invoke` bound to the page's invoke
// entry) in the page and answers what it returns; a rejection comes back as { error }.
export async function inPage(driver, body, ms = STEP_TIMEOUT_MS) {
  return within(
    driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1]
      const invoke = (...a) => window.__TRAMA_INTERNALS__.invoke(...a)
      const settled = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }))
      ;(async () => { ${body} })().then(done, (e) => done({ thrown: String(e) }))
    `),
    ms,
    'script in the page',
  )
}

function xdotool(display, ...args) {
  return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' })
}

// The GTK file chooser titled `title` on the display: answered with `path` (typed into its name
// field), or cancelled when `path` is null. With `cancel`, the path is typed and the dialog is
// cancelled all the same; with a null `path` and `cancel` false, the name that the dialog
// proposes is accepted. Waits for the dialog to appear and to go.
export async function answerFileDialog(display, title, path, { cancel = path === null } = {}) {
  const found = await waitFor(() => {
    try {
      return xdotool(display, 'search', '--onlyvisible', '--name', `^${title}$`).trim().split('\n')[0]
    } catch {
      return ''
    }
  }, 15_000, `the dialog "${title}"`)
  xdotool(display, 'windowfocus', '--sync', found)
  if (path !== null) {
    xdotool(display, 'key', '--clearmodifiers', 'ctrl+a')
    xdotool(display, 'type', '--delay', '5', path)
  }
  if (cancel) xdotool(display, 'key', '--clearmodifiers', 'Escape')
  // The first Return may only close the name completion; Return on the overwrite question replaces.
  for (let i = 0; i < 10; i++) {
    await new Promise((r) => setTimeout(r, 300))
    let open = ''
    try {
      open = xdotool(display, 'search', '--onlyvisible', '--name', `^${title}$`).trim()
    } catch {}
    if (!open) return
    try {
      xdotool(display, 'windowfocus', '--sync', open.split('\n')[0])
    } catch {}
    xdotool(display, 'key', '--clearmodifiers', cancel ? 'Escape' : 'Return')
  }
  throw new Error(`the dialog "${title}" did not close`)
}
