// The peer of the bridge benchmark: the smallest WebKitGTK window that answers a script message
// with a reply, with nothing of Montavo in between. Driven by WebKitWebDriver like montavo.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

// The #0a0a0a background has every channel below 64, the dark threshold first_paint waits for.
// window.__peer forwards any value to the "bridge" handler registered in main and returns what
// postMessage returns.
constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>peer</title></head>
<body style="margin:0;background:#0a0a0a;color:#eee"><div id="root">peer</div><script>
window.__peer = (value) => window.webkit.messageHandlers.bridge.postMessage(value);
</script></body></html>)";

// Global because the create-web-view callback is a captureless lambda given no user data; it is
// set before gtk_main runs.
WebKitWebView* view = nullptr;

// Every message gets the same fixed string back, built in the message's own JavaScript context,
// and returning TRUE claims the message for this handler.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), "1null");
    webkit_script_message_reply_return_value(reply, answer);
    // Releases the reference that jsc_value_new_string returned.
    g_object_unref(answer);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    bool automation = false;
    // gtk_init has already removed the options GTK recognises, and any remaining argument equal to
    // --automation turns automation on.
    for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;

    WebKitWebContext* context = webkit_web_context_new();
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
                             // Every view the driver asks for is the one existing view, so the
                             // driver works on the window this program shows.
                             g_signal_connect(session, "create-web-view",
                                              G_CALLBACK(+[](WebKitAutomationSession*, gpointer) { return view; }),
                                              nullptr);
                         }),
                         nullptr);
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // "bridge" must match both messageHandlers.bridge in kPage and the signal detail connected on
    // the next line.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bridge", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bridge", G_CALLBACK(on_message), nullptr);
    // is-controlled-by-automation is given at construction, together with the context and the
    // content manager.
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        "is-controlled-by-automation", automation, nullptr));

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // A script close destroys the window, and its "destroy" handler then ends gtk_main.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    gtk_widget_show_all(window);
    // The base URI gives the inline page an origin.
    webkit_web_view_load_html(view, kPage, "http://peer.invalid/");
    gtk_main();
    return 0;
}
