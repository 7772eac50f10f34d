import { createApp } from 'vue'
import PrimeVue from 'primevue/config'
import 'bootstrap/dist/js/bootstrap.bundle.js'
import App from './App.vue'
// Imported after the components so that Bootstrap's rules follow their scoped rules
// in the one style sheet.
import 'bootstrap/dist/css/bootstrap.css'

// The page's start, a User Timing mark for measurements of the running page.
performance.mark('page-start')
createApp(App).use(PrimeVue, { theme: 'none' }).mount('#app')
