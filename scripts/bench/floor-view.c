// The floor that the benchmarks measure the program against: a bare window of the same toolkit
// and webview, showing a page from a custom scheme.
//
//   floor-view empty       an empty page; prints "loaded" once it has finished loading
//   floor-view data DIR    a page that fetches the eight data files from DIR through the scheme,
//                          one after another, and keeps them parsed; prints "done" after the last
//
// Runs until it is ended.
#include <stdio.h>
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char* data_dir = NULL;

// Served for any scheme path that is not a data file when no folder was given.
static const char EMPTY_PAGE[] = "<!doctype html><html><head><title>floor</title></head><body></body></html>";

// The module script awaits each fetch before starting the next, so the files arrive one after
// another. Setting the title to "done" is the signal that title_changed watches for.
static const char DATA_PAGE[] =
    "<!doctype html><html><head><title>floor</title><script type=\"module\">\n"
    "const names = ['tobrin_by_cell.json', 'tobrin_by_gene.json', 'all_rna_cell_lines.json',\n"
    "  'found_cellines.json', 'tobrin_cell_names.json', 'atlas_dict.json', 'synonym_dict.json',\n"
    "  'tobrin_celllines_details.json']\n"
    "window.kept = []\n"
    "for (const name of names) {\n"
    "  const bytes = await (await fetch('floor://app/data/' + name)).arrayBuffer()\n"
    "  window.kept.push(JSON.parse(new TextDecoder('utf-8').decode(bytes)))\n"
    "}\n"
    "document.title = 'done'\n"
    "</script></head><body></body></html>";

static void answer_bytes(WebKitURISchemeRequest* request, const char* text) {
  // Wraps the static text in a memory stream with no destroy function, which works because both
  // pages are static arrays. The byte count of the text is passed on as the length.
  GInputStream* stream = g_memory_input_stream_new_from_data(text, (gssize)strlen(text), NULL);
  webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(text), "text/html");
  g_object_unref(stream);
}

static void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  (void)user_data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* prefix = "/data/";
  // Only "/data/<name>" with no further slash reaches the folder, so a request cannot reach into
  // subfolders. Any other path, "/" included, gets the page.
  if (data_dir && path && strncmp(path, prefix, strlen(prefix)) == 0 && !strchr(path + strlen(prefix), '/')) {
    char* file_path = g_build_filename(data_dir, path + strlen(prefix), NULL);
    GFile* file = g_file_new_for_path(file_path);
    GError* error = NULL;
    GFileInputStream* stream = g_file_read(file, NULL, &error);
    if (!stream) {
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
    } else {
      GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE, 0, NULL, NULL);
      // When the size query fails, -1 is passed as the length, meaning the size is unknown.
      gint64 size = info ? g_file_info_get_size(info) : -1;
      webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), size, "application/json");
      if (info) g_object_unref(info);
      g_object_unref(stream);
    }
    g_object_unref(file);
    g_free(file_path);
    return;
  }
  answer_bytes(request, data_dir ? DATA_PAGE : EMPTY_PAGE);
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer user_data) {
  (void)view;
  (void)user_data;
  // In the data mode a finished load only means the page itself has loaded while its fetches still
  // run, so that mode reports through the title instead.
  if (event == WEBKIT_LOAD_FINISHED && !data_dir) {
    printf("loaded\n");
    fflush(stdout);
  }
}

static void title_changed(WebKitWebView* view, GParamSpec* spec, gpointer user_data) {
  (void)spec;
  (void)user_data;
  const char* title = webkit_web_view_get_title(view);
  if (title && strcmp(title, "done") == 0) {
    printf("done\n");
    fflush(stdout);
  }
}

int main(int argc, char** argv) {
  // The data mode needs exactly one folder argument after "data".
  if (argc < 2 || (strcmp(argv[1], "empty") != 0 && !(strcmp(argv[1], "data") == 0 && argc == 3))) {
    fprintf(stderr, "usage: floor-view empty | floor-view data DIR\n");
    return 2;
  }
  // This runs before gtk_init, which may remove toolkit options from argc and argv.
  if (argc == 3) data_dir = argv[2];
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "floor", serve, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 900);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
  g_signal_connect(view, "notify::title", G_CALLBACK(title_changed), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://app/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
