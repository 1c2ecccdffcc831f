/*
 * Hosts the application page in a GTK window with a WebKitGTK view, serving its assets through the
 * custom montavo scheme and answering its bridge messages. run_shell builds the Shell (file
 * server, web context, injected bridge script, view, window and menu). It then runs the setup hook
 * that creates the AppState and enters the GTK main loop. Page messages arrive in handle_message,
 * which checks the page's origin and nonce before routing plugin: commands to handle_service and
 * everything else to handle_invoke. Replies and events produced on other threads return to the
 * main context through MainQueue.
 */
#include "shell/shell.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "invoke.h"
#include "json/value.h"
#include "platform/paths.h"
#include "shell/bridge_script.h"
#include "shell/file_server.h"
#include "shell/services.h"
#include "web/access.h"
#include "web/local_files.h"

namespace montavo::shell {

namespace {

constexpr const char* kScheme = "montavo";
// page_served_by_app compares the view's URI with this prefix, so it must name the same scheme as
// kScheme.
constexpr const char* kSchemePrefix = "montavo://";

// Runs closures on the GTK main context in the order they were posted, from any thread.
class MainQueue {
public:
    // Only the first post after a drain adds an idle source; later posts just enqueue, so one idle
    // callback runs many closures. scheduled_ is read and set under the lock, so two threads
    // cannot both schedule.
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
        if (scheduled_) return;
        scheduled_ = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
    }

private:
    // Swaps the whole queue out under the lock and runs it unlocked, so a closure may post again
    // without deadlock. Such posts land in the fresh queue and schedule a new idle, because
    // scheduled_ was reset before the batch ran.
    static gboolean drain(gpointer self_ptr) {
        auto* self = static_cast<MainQueue*>(self_ptr);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(self->mutex_);
            batch.swap(self->queue_);
            self->scheduled_ = false;
        }
        for (auto& fn : batch) fn();
        return G_SOURCE_REMOVE;
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool scheduled_ = false;
};

class Shell;

// emit may be called from any thread. It only posts, so the listener lookup and script evaluation
// happen on the main context.
class ShellEvents : public EventSink {
public:
    explicit ShellEvents(Shell& shell) : shell_(shell) {}
    void emit(std::string_view event, std::string payload_json) override;

private:
    Shell& shell_;
};

class ShellHandle : public AppHandle {
public:
    explicit ShellHandle(ShellEvents& events) : events_(events) {}
    Result<std::filesystem::path> data_dir() const override { return platform::data_dir(); }
    Result<std::filesystem::path> resource_dir() const override { return platform::resource_dir(); }
    EventSink& events() const override { return events_; }

private:
    ShellEvents& events_;
};

// Answers one page call through WebKit's reply object; safe to call from any thread.
class ReplyResponder : public Responder {
public:
    // Takes its own references to the reply and the JS context, and records the thread the message
    // arrived on as the one allowed to touch them.
    ReplyResponder(MainQueue& queue, WebKitScriptMessageReply* reply, JSCContext* js)
        : queue_(queue), reply_(webkit_script_message_reply_ref(reply)),
          js_(JSC_CONTEXT(g_object_ref(js))), main_(std::this_thread::get_id()) {}

    // reply_ is null once deliver has run, so only a call that was never answered gets the error.
    // A responder dropped on a worker thread posts the release instead of touching WebKit there.
    ~ReplyResponder() override {
        if (!reply_) return;
        // Never answered: release on the main thread, where WebKit's objects live.
        auto* reply = reply_;
        auto* js = js_;
        auto release = [reply, js] {
            webkit_script_message_reply_return_error_message(reply, "the call was dropped");
            webkit_script_message_reply_unref(reply);
            g_object_unref(js);
        };
        if (std::this_thread::get_id() == main_) release();
        else queue_.post(release);
    }

    // The first character tags the outcome: resolve("null") sends "1null", and reject("bad") sends
    // "0bad".
    void resolve(std::string json) override { deliver("1" + json); }
    void reject(std::string text) override { deliver("0" + text); }

private:
    void deliver(std::string text) {
        // The members are cleared first, so a second resolve or reject does nothing and the
        // destructor no longer sees a pending reply.
        WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
        JSCContext* js = std::exchange(js_, nullptr);
        if (!reply) return;
        auto finish = [reply, js, text = std::move(text)] {
            // With its length: a text may hold NUL characters (ffprobe's output, a page's value).
            GBytes* bytes = g_bytes_new(text.data(), text.size());
            JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
            g_bytes_unref(bytes);
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply);
            g_object_unref(js);
        };
        if (std::this_thread::get_id() == main_) finish();
        else queue_.post(std::move(finish));
    }

    MainQueue& queue_;
    WebKitScriptMessageReply* reply_;
    JSCContext* js_;
    std::thread::id main_;
};

// Member order matters: events_ is declared before handle_, which stores a reference to it, and
// queue_ comes before both.
class Shell {
public:
    Shell(ApplicationContext context, ShellOptions options)
        : context_(std::move(context)), options_(options), events_(*this), handle_(events_) {}

    // Members are destroyed only after this body, so runs in flight are cancelled and joined while
    // state_, queue_ and the listeners are still alive.
    ~Shell() {
        // Stop every run before the objects it reports to go away.
        if (state_) cancel_generation(*state_);
        tasks_.join_all();
    }

    Result<void> build();
    void run_setup(const SetupHook& hook, Result<void>& outcome);
    void emit_on_main(const std::string& event, const std::string& payload);
    MainQueue& queue() { return queue_; }

private:
    void load_page() {
        webkit_web_view_load_uri(view_, fmt::format("{}://localhost/{}", kScheme, context_.window.url).c_str());
    }

    // Checks the view's current URI, so after navigating to any other scheme the page gets neither
    // events nor commands.
    bool page_served_by_app() const {
        const char* uri = webkit_web_view_get_uri(view_);
        return uri && g_str_has_prefix(uri, kSchemePrefix);
    }

    void build_menu(GtkWidget* box);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    void handle_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void handle_service(const std::string& command, const json::Value& args, std::shared_ptr<Responder> responder);

    ApplicationContext context_;
    ShellOptions options_;
    MainQueue queue_;
    ShellEvents events_;
    ShellHandle handle_;
    std::optional<AppState> state_;
    TaskRunner tasks_;
    std::unique_ptr<FileServer> files_;
    // Made once per Shell and embedded in the injected script; handle_message refuses any message
    // that does not carry it.
    std::string nonce_ = make_access_token();
    // Event name to the page's handler ids, kept as doubles because they arrive as JSON numbers.
    // Cleared on every committed load.
    std::map<std::string, std::set<double>> listeners_;

    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
};

void ShellEvents::emit(std::string_view event, std::string payload_json) {
    shell_.queue().post([this, event = std::string(event), payload = std::move(payload_json)] {
        shell_.emit_on_main(event, payload);
    });
}

void Shell::emit_on_main(const std::string& event, const std::string& payload) {
    auto it = listeners_.find(event);
    // Events that nobody listens to, or that arrive while a page from another scheme is shown, are
    // dropped, not queued.
    if (it == listeners_.end() || it->second.empty() || !page_served_by_app()) return;
    // The payload is spliced in as written and only the name is quoted: event "progress" with
    // payload {"p":1} gives window.__bridge_dispatch("progress",{"p":1});.
    std::string script = fmt::format("window.__bridge_dispatch({},{});", json::quote(event), payload);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void Shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<Shell*>(self_ptr);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A request with no path is looked up as the empty path.
    auto answer = serve_asset(self->context_.assets, path ? path : "");
    if (!answer) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "the page is missing from this build");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize size = answer->body.size();
    // The body is copied into GBytes, and its size is passed so WebKit knows the content length.
    GBytes* bytes = g_bytes_new(answer->body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer->content_type.c_str());
    // Also as a header, so the page's own fetch() sees the type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", answer->content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean Shell::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer self) {
    static_cast<Shell*>(self)->handle_message(message, reply);
    // Returning TRUE tells WebKit the message is handled and the reply will come, possibly later
    // through the ReplyResponder.
    return TRUE;
}

// Reads the string as bytes with its length, so embedded NULs survive. A missing or non-string
// property yields an empty string.
std::string js_string_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (value && jsc_value_is_string(value)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        text.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    if (value) g_object_unref(value);
    return text;
}

void Shell::handle_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    // Created first, so every early return below can answer through it; one dropped unanswered
    // still replies with an error from its destructor.
    auto responder = std::make_shared<ReplyResponder>(queue_, reply, jsc_value_get_context(message));
    if (!jsc_value_is_object(message)) {
        responder->reject("malformed bridge message");
        return;
    }
    std::string command = js_string_property(message, "c");
    JSCValue* bytes_value = jsc_value_object_get_property(message, "b");
    // A truthy "b" marks a byte call: "a" is not parsed and args stays an empty object.
    const bool bytes = bytes_value && jsc_value_to_boolean(bytes_value);
    if (bytes_value) g_object_unref(bytes_value);

    // Only the application's own page, holding the injected script's nonce, reaches anything.
    if (!page_served_by_app() || js_string_property(message, "n") != nonce_) {
        responder->reject(fmt::format("Command {} not allowed by ACL", command));
        return;
    }

    json::Value args = json::Value(json::Object{});
    if (!bytes) {
        auto parsed = json::parse(js_string_property(message, "a"));
        if (!parsed) {
            responder->reject(fmt::format("invalid bridge arguments for command {}: {}", command, parsed.error()));
            return;
        }
        args = std::move(parsed).value();
    }

    // Every plugin: command passes check_service_access with the window's label before
    // handle_service sees it.
    if (command.starts_with("plugin:")) {
        if (auto allowed = check_service_access(command, Caller{context_.window.label, true}); !allowed) {
            responder->reject(allowed.error());
            return;
        }
        handle_service(command, args, responder);
        return;
    }

    // command is moved into the Call below, so its text is kept here for the not-found message.
    const std::string name = command;
    // Built per call. state_ is filled by run_setup before gtk_main, the loop that delivers these
    // messages.
    Bridge bridge{handle_, *state_, tasks_};
    if (!handle_invoke(bridge, Call{command, std::move(args), bytes, responder})) {
        responder->reject(fmt::format("Command {} not found", name));
    }
}

void Shell::handle_service(const std::string& command, const json::Value& args, std::shared_ptr<Responder> responder) {
    // listen reads the id from "handler" and unlisten reads it from "eventId". Both need a string
    // event and a numeric id, and listen answers with the id back.
    if (command == "plugin:event|listen" || command == "plugin:event|unlisten") {
        const json::Value* event = args.find("event");
        const json::Value* id = args.find(command.ends_with("|listen") ? "handler" : "eventId");
        if (!event || !event->is_string() || !id || !id->is_number()) {
            responder->reject(fmt::format("invalid args for command {}: expected an event name and a handler id", command));
            return;
        }
        if (command.ends_with("|listen")) {
            // A set, so listening twice with the same id stores it once. Unlistening an unknown id
            // still answers null.
            listeners_[event->as_string()].insert(id->as_double());
            responder->resolve(json::write_compact(*id));
        } else {
            listeners_[event->as_string()].erase(id->as_double());
            responder->resolve("null");
        }
        return;
    }
    if (command == "plugin:dialog|open" || command == "plugin:dialog|save") {
        // The responder moves into the dialog, which answers after the user acts.
        show_file_dialog(GTK_WINDOW(window_), command.ends_with("|save"), args, std::move(responder));
        return;
    }
    if (command == "plugin:shell|open") {
        const json::Value* path = args.find("path");
        if (!path || !path->is_string()) {
            responder->reject("invalid args `path` for command `open`: expected a string");
            return;
        }
        auto opened = open_with_system(path->as_string());
        if (opened) responder->resolve("null");
        else responder->reject(opened.error());
        return;
    }
    // Always refused, whatever the arguments.
    if (command == "plugin:shell|execute") {
        responder->reject("Program not allowed on the configured shell scope");
        return;
    }
    responder->reject(fmt::format("Command {} is not available in this application", command));
}

void Shell::build_menu(GtkWidget* box) {
    // Accelerators fire only once their group is added to the window.
    GtkAccelGroup* accel = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel);
    GtkWidget* bar = gtk_menu_bar_new();

    // A key of 0 means the item gets no shortcut. The unary + turns a captureless lambda into the
    // function pointer that G_CALLBACK needs.
    auto add_item = [accel](GtkWidget* menu, const char* label, guint key, GdkModifierType mods, auto handler,
                            gpointer data) {
        GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
        if (key) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
        g_signal_connect(item, "activate", G_CALLBACK(+handler), data);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    };
    auto submenu = [bar](const char* label) {
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(label);
        GtkWidget* menu = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
        return menu;
    };

    GtkWidget* app_menu = submenu(context_.package_name.c_str());
    add_item(app_menu, ("About " + context_.package_name).c_str(), 0, GdkModifierType(0),
             [](GtkMenuItem*, gpointer self_ptr) {
                 auto* self = static_cast<Shell*>(self_ptr);
                 // The logo is the window icon, which build sets before the main loop can deliver
                 // this activation.
                 GdkPixbuf* logo = gtk_window_get_icon(GTK_WINDOW(self->window_));
                 gtk_show_about_dialog(GTK_WINDOW(self->window_), "program-name", self->context_.package_name.c_str(),
                                       "version", self->context_.package_version.c_str(), "logo", logo, nullptr);
             },
             this);
    gtk_menu_shell_append(GTK_MENU_SHELL(app_menu), gtk_separator_menu_item_new());
    add_item(app_menu, "_Quit", GDK_KEY_q, GDK_CONTROL_MASK,
             [](GtkMenuItem*, gpointer self_ptr) { gtk_widget_destroy(static_cast<Shell*>(self_ptr)->window_); }, this);

    GtkWidget* edit = submenu("_Edit");
    struct EditItem {
        const char* label;
        guint key;
        GdkModifierType mods;
        const char* command;
    };
    // An entry with a null label stands for a separator.
    static const EditItem kEdit[] = {
        {"_Undo", GDK_KEY_z, GDK_CONTROL_MASK, WEBKIT_EDITING_COMMAND_UNDO},
        {"_Redo", GDK_KEY_z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), WEBKIT_EDITING_COMMAND_REDO},
        {nullptr, 0, GdkModifierType(0), nullptr},
        {"Cu_t", GDK_KEY_x, GDK_CONTROL_MASK, WEBKIT_EDITING_COMMAND_CUT},
        {"_Copy", GDK_KEY_c, GDK_CONTROL_MASK, WEBKIT_EDITING_COMMAND_COPY},
        {"_Paste", GDK_KEY_v, GDK_CONTROL_MASK, WEBKIT_EDITING_COMMAND_PASTE},
        {"Select _All", GDK_KEY_a, GDK_CONTROL_MASK, WEBKIT_EDITING_COMMAND_SELECT_ALL},
    };
    for (const EditItem& e : kEdit) {
        if (!e.label) {
            gtk_menu_shell_append(GTK_MENU_SHELL(edit), gtk_separator_menu_item_new());
            continue;
        }
        GtkWidget* item = gtk_menu_item_new_with_mnemonic(e.label);
        gtk_widget_add_accelerator(item, "activate", accel, e.key, e.mods, GTK_ACCEL_VISIBLE);
        // The command string is stored on the item, so one captureless callback serves every item.
        // The strings are static constants, so the pointer stays valid.
        g_object_set_data(G_OBJECT(item), "montavo-command", const_cast<char*>(e.command));
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer view) {
                             auto* command = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "montavo-command"));
                             webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), command);
                         }),
                         view_);
        gtk_menu_shell_append(GTK_MENU_SHELL(edit), item);
    }
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
}

Result<void> Shell::build() {
    // Started first, because its base URL is embedded in the bridge script built below.
    auto files = FileServer::start();
    if (!files) return files.failure();
    files_ = std::move(files).value();

    web_context_ = webkit_web_context_new();
    // Registered on the context before the view is created from it, with this Shell as the
    // handler's data.
    webkit_web_context_register_uri_scheme(web_context_, kScheme, &Shell::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    // These are set only when automation is on; otherwise the context refuses automation sessions.
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        g_signal_connect(web_context_, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
                             auto* self = static_cast<Shell*>(self_ptr);
                             WebKitApplicationInfo* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, self->context_.product_name.c_str());
                             webkit_application_info_set_version(info, 0, 3, 0);
                             webkit_automation_session_set_application_info(session, info);
                             webkit_application_info_unref(info);
                             g_signal_connect(session, "create-web-view",
                                              G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) {
                                                  // Answers with the existing view, so a session
                                                  // drives the application's single page and not a new
                                                  // one.
                                                  return static_cast<Shell*>(s)->view_;
                                              }),
                                              self);
                         }),
                         this);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const char* allow[] = {"montavo://*/*", nullptr};
    std::string script = bridge_script(kScheme, nonce_, files_->base_url());
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    // The handler name "bridge" must match the signal detail connected on the next line.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bridge", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bridge", G_CALLBACK(&Shell::on_message), this);

    WebKitSettings* settings = webkit_settings_new();
    // Without a compositing manager (a bare X server, Xvfb) accelerated compositing leaves the
    // area a closed menu uncovered unpainted, and every frame goes through GL, there often
    // software GL. Painting without it is correct there and cheaper.
    if (!gdk_screen_is_composited(gdk_screen_get_default())) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "settings", settings,
                                         "user-content-manager", content, "is-controlled-by-automation",
                                         options_.automation, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    // A new document starts with no subscriptions; the old page's handlers are gone with it.
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_COMMITTED) static_cast<Shell*>(self)->listeners_.clear();
                     }),
                     this);
    // The web process starts and fetches the page while the window is still being built.
    // Nothing of the page reaches a command before the main loop runs, which is after setup.
    load_page();

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), context_.window.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), context_.window.resizable);
    // Raw 32×32 RGBA at 8 bits per channel, so each row is 32 × 4 = 128 bytes. The pixbuf reads
    // context_'s bytes without copying them and has no destroy function, so context_ must outlive
    // it.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4,
                                               nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
    // Destroying the window ends gtk_main, which lets run_shell return and the Shell be destroyed.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
    // Closing the page (an automation session ending, for one) closes the one window.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    build_menu(box);
    // The page's own area is what the sizes mean: the menu bar comes on top of them.
    gtk_widget_set_size_request(GTK_WIDGET(view_), context_.window.min_width, context_.window.min_height);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_widget_show_all(box);
    // Measured after show_all. The box's first child is the menu bar that build_menu packed before
    // the view, so an 800×600 page with a 28-pixel bar gets an 800×628 default size.
    int menu_height = 0;
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    gtk_widget_get_preferred_height(GTK_WIDGET(children->data), nullptr, &menu_height);
    g_list_free(children);
    gtk_window_set_default_size(GTK_WINDOW(window_), context_.window.width, context_.window.height + menu_height);
    gtk_widget_show(window_);
    // Keyboard input goes to the page from the start, not to the menu bar.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
}

void Shell::run_setup(const SetupHook& hook, Result<void>& outcome) {
    auto state = hook();
    if (!state) {
        outcome = state.failure();
        return;
    }
    // state_ is filled only on success; on failure run_shell returns before the main loop starts.
    state_.emplace(std::move(state).value());
}

}  // namespace

Result<void> run_shell(ApplicationContext context, const ShellOptions& options, SetupHook setup) {
    // Fails when no display can be opened, for example when DISPLAY is unset.
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    auto shell = std::make_unique<Shell>(std::move(context), options);
    if (auto built = shell->build(); !built) return built;
    Result<void> outcome;
    shell->run_setup(setup, outcome);
    if (!outcome) return outcome;
    // Blocks until the window is destroyed. The Shell is then destroyed on return, which cancels
    // and joins any runs still going.
    gtk_main();
    return {};
}

}  // namespace montavo::shell
