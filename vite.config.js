import { readFileSync, readdirSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The names under which the page's entry script and style sheet are stored and linked.
const ENTRY_SCRIPT = 'assets/index-D11C8K8p.js'
const STYLE_SHEET = 'assets/index-CGE9XA-J.css'

// The icon font is served from the page's own output: its style sheet and the web fonts that
// the style sheet refers to ("../webfonts/…"), under this folder.
const ICON_FONT_DIR = 'fontawesome'
const ICON_FONT_CSS = `${ICON_FONT_DIR}/css/all.min.css`

function iconFont() {
  const root = dirname(createRequire(import.meta.url).resolve('@fortawesome/fontawesome-free/package.json'))
  const files = () => [
    [ICON_FONT_CSS, join(root, 'css/all.min.css')],
    ...readdirSync(join(root, 'webfonts')).map((name) => [
      `${ICON_FONT_DIR}/webfonts/${name}`,
      join(root, 'webfonts', name),
    ]),
  ]
  return {
    name: 'pendrel:icon-font',
    configureServer(server) {
      const byUrl = new Map(files().map(([key, path]) => [`/${key}`, path]))
      server.middlewares.use((req, res, next) => {
        const path = byUrl.get(req.url.split(/[?#]/)[0])
        if (!path) return next()
        res.setHeader('Content-Type', path.endsWith('.css') ? 'text/css' : 'font/' + path.split('.').pop())
        res.end(readFileSync(path))
      })
    },
    generateBundle() {
      for (const [fileName, path] of files()) {
        this.emitFile({ type: 'asset', fileName, source: readFileSync(path) })
      }
    },
    transformIndexHtml() {
      return [{ tag: 'link', attrs: { rel: 'stylesheet', href: `/${ICON_FONT_CSS}` }, injectTo: 'head' }]
    },
  }
}

// Bootstrap's reboot has one rule, "legend + *", that the engine tries on every element: whether a
// legend stands right before it. That marks every parent as styled by its children's order, and
// then each result box removed or inserted restyles its neighbour; removing thousands of boxes
// took several times longer. The page has no legend, so the rule can never apply here: the build
// leaves it out, and stops if Bootstrap no longer holds it in this form.
const BOOTSTRAP_CSS = 'bootstrap/dist/css/bootstrap.css'
const LEGEND_SIBLING_RULE = /\nlegend \+ \* \{\n\s*clear: left;\n\}\n/

function withoutLegendSiblingRule() {
  return {
    name: 'pendrel:without-legend-sibling-rule',
    enforce: 'pre',
    transform(code, id) {
      if (!id.split('?')[0].endsWith(BOOTSTRAP_CSS)) return null
      if (!LEGEND_SIBLING_RULE.test(code)) this.error(`${BOOTSTRAP_CSS} no longer holds the rule "legend + *" as expected`)
      return { code: code.replace(LEGEND_SIBLING_RULE, '\n'), map: null }
    },
  }
}

// The page is exactly one script and one style sheet; anything else would not be linked.
function singleScriptAndStyleSheet() {
  return {
    name: 'pendrel:single-bundle',
    generateBundle(_options, bundle) {
      const chunks = Object.values(bundle).filter((file) => file.type === 'chunk')
      const sheets = Object.keys(bundle).filter((name) => name.endsWith('.css') && !name.startsWith(`${ICON_FONT_DIR}/`))
      if (chunks.length !== 1 || sheets.length !== 1) {
        this.error(`expected one script and one style sheet, got ${chunks.map((c) => c.fileName).join(', ')} and ${sheets.join(', ')}`)
      }
    },
  }
}

export default defineConfig({
  plugins: [withoutLegendSiblingRule(), vue(), iconFont(), singleScriptAndStyleSheet()],
  build: {
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: ENTRY_SCRIPT,
        assetFileNames: (asset) => (asset.name?.endsWith('.css') ? STYLE_SHEET : 'assets/[name]-[hash][extname]'),
      },
    },
  },
})
