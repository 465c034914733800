/*
 * Shows the web interface in a GTK window with a WebKit view and connects both to the shell
 * through callbacks. build stores the spec and callbacks, sets up the page scheme and the script
 * bridge, then creates the view and the window; it must succeed before run enters the main loop.
 * From then on signals drive the static handlers, which get the host back from `self`: page
 * requests go to serve, script messages to invoke and downloads to download_destination. The host
 * must therefore stay at one address while these objects can still call it.
 */
#include "platform/linux/gtk_window_host.h"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/linux/bridge_script.h"

namespace teskar::desktop::linux_platform {

namespace {

constexpr std::string_view kBlobPrefix = "blob:";

// The colour of the pages' own background (the start-up and sign-in screens are always dark):
// the window and the web view show it until the first page paints, instead of the toolkit's
// light grey.
constexpr GdkRGBA kPageBackground{7.0 / 255, 19.0 / 255, 34.0 / 255, 1.0};  // #071322

void paint_background_before_page(GtkWidget* window, WebKitWebView* view) {
    webkit_web_view_set_background_color(view, &kPageBackground);
    // The returned string belongs to the caller, so it is freed once it has been copied into the
    // CSS text.
    gchar* colour = gdk_rgba_to_string(&kPageBackground);
    const std::string css = "window { background-color: " + std::string(colour) + "; }";
    g_free(colour);
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference to the provider, so the local one can go.
    g_object_unref(style);
}

// A DRM render node is what a GPU offers to share rendered buffers between processes.
bool has_gpu_render_node() {
    // With an error code, a missing /dev/dri gives an empty iteration instead of an exception, and
    // the answer is false.
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", failed)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

// Without a GPU (a virtual display, a plain virtual machine) WebKit's DMA-BUF renderer has no
// buffers to share and falls back to software GL (Mesa's llvmpipe on a surfaceless EGL display)
// in this process as well as in the web process; with that renderer, closing the signed-in
// window under Xvfb sometimes did nothing, the main thread waiting for an X reply, and never
// without it. So on such a display the renderer is turned off before WebKit starts (the
// user's own setting of the variable wins) and the view paints without compositing: the CPU
// draws either way. With a GPU the view keeps WebKit's default.
bool software_rendering_only() {
    if (has_gpu_render_node()) return false;
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    return true;
}

// Wraps a command's outcome in the JSON that the bridge script unpacks. No reply for "x" gives
// {"ok":false,"error":"command x not found"}; a resolved payload {"a":1} gives
// {"ok":true,"value":{"a":1}}; a rejected payload becomes the error text.
std::string reply_envelope(const std::optional<CommandReply>& reply, std::string_view name) {
    nlohmann::ordered_json envelope;  // keeps the result's keys in their order
    if (!reply) {
        envelope = {{"ok", false}, {"error", "command " + std::string(name) + " not found"}};
    } else if (reply->resolved) {
        // The payload is already JSON text, so it is parsed to nest as a value; inserted directly
        // it would reach the page as a quoted string.
        envelope = {{"ok", true},
                    {"value", nlohmann::ordered_json::parse(reply->payload, nullptr, false)}};
    } else {
        envelope = {{"ok", false}, {"error", reply->payload}};
    }
    return envelope.dump();
}

std::string rejection(std::string_view error) {
    return nlohmann::json{{"ok", false}, {"error", error}}.dump();
}

// Gives a new reference that the caller must release, or null when the data is empty or cannot be
// decoded.
GdkPixbuf* pixbuf_from_png(const std::string& png) {
    if (png.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns the pixbuf, so an extra reference is needed for it to survive the
        // release of the loader below.
        if (pixbuf != nullptr) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace

// Drops the two references that build took by creating these objects; both are still null when
// build failed at opening the display. The window is left out because GTK owns toplevel windows.
GtkWindowHost::~GtkWindowHost() {
    if (content_ != nullptr) g_object_unref(content_);
    if (context_ != nullptr) g_object_unref(context_);
}

bool GtkWindowHost::is_own_page(std::string_view uri) const {
    return uri.starts_with(spec_.origin.text() + "/");
}

bool GtkWindowHost::navigation_allowed(std::string_view uri) const {
    if (is_own_page(uri) || uri == "about:blank" || uri.starts_with("data:")) return true;
    return uri.starts_with(kBlobPrefix) && is_own_page(uri.substr(kBlobPrefix.size()));
}

Status GtkWindowHost::build(const HostSpec& spec, HostCallbacks callbacks) {
    spec_ = spec;
    callbacks_ = std::move(callbacks);
    // Has to stay ahead of gtk_init_check and the first WebKit object: it may change the
    // environment, which is not safe once other threads are reading it.
    const bool software_only = software_rendering_only();
    if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display");

    context_ = webkit_web_context_new();
    // The handler receives `this` as a plain pointer, and the null at the end means that nothing
    // is told when the context lets go of it.
    webkit_web_context_register_uri_scheme(context_, spec_.origin.scheme.c_str(),
                                           &GtkWindowHost::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    // Marking the scheme as secure keeps WebKit from treating its pages as insecure content, and
    // the CORS mark lets cross-origin requests to it take part in CORS checks.
    webkit_security_manager_register_uri_scheme_as_secure(security, spec_.origin.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                                spec_.origin.scheme.c_str());
    g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this);

    content_ = webkit_user_content_manager_new();
    // The C functions need a terminated string, which a string_view does not promise. The name
    // also serves as the signal's detail, so on_script_message is called for this channel alone.
    const std::string channel(kBridgeChannel);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_, channel.c_str(), nullptr);
    g_signal_connect(content_, ("script-message-with-reply-received::" + channel).c_str(),
                     G_CALLBACK(on_script_message), this);
    const std::string own_pages = spec_.origin.text() + "/*";
    const gchar* allow_list[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* bridge = webkit_user_script_new(
        std::string(kBridgeScript).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content_, bridge);
    // The content manager keeps its own reference to the script.
    webkit_user_script_unref(bridge);

    // The context and the content manager can be given to a view only while it is constructed, so
    // both have to be fully created before this point.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", content_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, spec_.developer_tools);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (software_only) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    // Loading starts before the window is built: the web process takes longest to come up.
    webkit_web_view_load_uri(view_, spec_.window.start_url.c_str());

    const WindowSpec& window = spec_.window;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), window.title.c_str());
    gtk_window_set_role(GTK_WINDOW(window_), window.label.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), window.width, window.height);
    // The mask passed below names the minimum size alone, so the other, zeroed fields are ignored.
    GdkGeometry minimum{};
    minimum.min_width = window.min_width;
    minimum.min_height = window.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window_), window.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), window.decorations);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), window.focus);
    if (window.centered) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    if (GdkPixbuf* icon = pixbuf_from_png(window.icon_png)) {
        gtk_window_set_icon(GTK_WINDOW(window_), icon);
        // The window has taken its own reference, so the one from pixbuf_from_png is released.
        g_object_unref(icon);
    }
    paint_background_before_page(window_, view_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

    // GLib runs this callback from the main loop and not inside the signal handler, so it may call
    // GTK and the shell's callbacks. A signal that arrives before the loop runs waits until it
    // does.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal, &GtkWindowHost::on_exit_signal, this);
    }
    if (window.visible) gtk_widget_show_all(window_);
    return Status::success();
}

int GtkWindowHost::run() {
    callbacks_.setup();  // the window exists; the loop starts once the setup step is done
    gtk_main();
    // Reached once request_exit has ended the loop, so the shell hears of `exit` after
    // `exit_requested`.
    callbacks_.on_run_event(RunEvent::exit);
    return 0;
}

void GtkWindowHost::request_exit() {
    // Both a destroyed window and an exit signal lead here, and signals can repeat. The flag makes
    // sure that the event is reported once and the loop is asked to quit once.
    if (exit_requested_) return;
    exit_requested_ = true;
    callbacks_.on_run_event(RunEvent::exit_requested);
    gtk_main_quit();
}

gboolean GtkWindowHost::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkWindowHost*>(self)->callbacks_.on_run_event(RunEvent::close_requested);
    // FALSE lets GTK destroy the window, which calls on_destroy and then request_exit. A normal
    // close therefore reports close_requested, exit_requested and, after the loop, exit.
    return FALSE;  // the close always goes on
}

void GtkWindowHost::on_destroy(GtkWidget*, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    // The widget is being torn down, so the pointer is cleared before anything else can use it.
    host->window_ = nullptr;
    host->request_exit();
}

gboolean GtkWindowHost::on_exit_signal(gpointer self) {
    static_cast<GtkWindowHost*>(self)->request_exit();
    // Keeps the handler installed. If it were removed, a second signal during shutdown could end
    // the process by its default action.
    return G_SOURCE_CONTINUE;
}

void GtkWindowHost::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    // The encoded flag leaves percent escapes in the path and query as they are, so serve receives
    // a target such as "/a%20b?x=1". An address that cannot be parsed gives null and is answered
    // with 404 below.
    GUri* uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    SchemeResponse answer;
    const char* uri_host = uri != nullptr ? g_uri_get_host(uri) : nullptr;
    if (uri_host == nullptr || host->spec_.origin.host != uri_host) {
        answer = {404, "Not Found", "text/plain", {}, "Unknown host."};
    } else {
        std::string target = g_uri_get_path(uri);
        if (const char* query = g_uri_get_query(uri)) target.append("?").append(query);
        answer = host->callbacks_.serve(target);
    }
    if (uri != nullptr) g_uri_unref(uri);

    // g_bytes_new copies the body, so the response does not depend on `answer`, which ends with
    // this function.
    GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status),
                                          answer.reason.c_str());
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) {
        // Appending instead of replacing keeps several headers of the same name.
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // The response takes ownership of the headers, which is why they are not released below with
    // the other objects.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Answers a command sent by the bridge script. The address of the page in the view must belong to
// the application and the message must be a string. Refusals are also sent as ordinary replies
// with "ok" false, and the script turns them into rejected promises.
gboolean GtkWindowHost::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                          WebKitScriptMessageReply* reply, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    std::string envelope;
    const char* page = webkit_web_view_get_uri(host->view_);
    if (page == nullptr || !host->is_own_page(page) || !jsc_value_is_string(message)) {
        envelope = rejection("desktop commands are only available to the application's pages");
    } else {
        gchar* text = jsc_value_to_string(message);
        // Parsing without exceptions turns bad JSON into a value that is not an object, so it ends
        // as "malformed desktop command".
        const nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
        g_free(text);
        const auto command = request.is_object() ? request.find("command") : request.end();
        if (!request.is_object() || command == request.end() || !command->is_string()) {
            envelope = rejection("malformed desktop command");
        } else {
            const std::string name = command->get<std::string>();
            // A request without "args" is passed on as "{}", so the command receives JSON text in
            // either case.
            const std::string args = request.value("args", nlohmann::json::object()).dump();
            envelope = reply_envelope(host->callbacks_.invoke(name, args), name);
        }
    }
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    // TRUE tells WebKit that the message has been handled and its reply given.
    return TRUE;
}

// Decides what the view may load. TRUE means that the decision was made here; FALSE leaves it to
// WebKit's default.
gboolean GtkWindowHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (uri != nullptr && host->navigation_allowed(uri)) {
                webkit_policy_decision_use(decision);
            } else {
                host->console_.print_stderr("Refused navigation to " +
                                            std::string(uri != nullptr ? uri : "(none)"));
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        // New windows are refused whatever their address, so links that ask for one open nothing.
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // Content the view cannot display, such as an archive, becomes a download, which goes
            // on in on_download_started.
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_download(decision);
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

void GtkWindowHost::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                        gpointer self) {
    // Connected as soon as the download starts, because WebKit asks for the destination shortly
    // afterwards.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), self);
}

gboolean GtkWindowHost::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                              gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    // A missing suggestion becomes empty text, for which download_base_name supplies its fallback
    // name.
    auto destination = host->callbacks_.download_destination(suggested != nullptr ? suggested : "");
    if (!destination) {
        host->console_.print_stderr("Unable to save the download: " + destination.error());
        webkit_download_cancel(download);
        return TRUE;
    }
    // The path was free when it was chosen, but a file may have appeared since; the download then
    // fails instead of replacing it.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, destination.value().c_str());
    return TRUE;
}

// WebKit also reports a cancelled download as failed. One cancelled in on_decide_destination
// therefore prints a second line here, with "(unset)" as its destination.
void GtkWindowHost::on_download_failed(WebKitDownload* download, GError* error, gpointer self) {
    const char* destination = webkit_download_get_destination(download);
    static_cast<GtkWindowHost*>(self)->console_.print_stderr(
        "Download to " + std::string(destination != nullptr ? destination : "(unset)") +
        " failed: " + std::string(error != nullptr ? error->message : "unknown error"));
}

void GtkWindowHost::on_web_process_terminated(WebKitWebView*,
                                              WebKitWebProcessTerminationReason reason,
                                              gpointer self) {
    // The event is only reported: the window stays open and the page is not loaded again from
    // here.
    static_cast<GtkWindowHost*>(self)->console_.print_stderr(
        "The web view's process ended (reason " + std::to_string(static_cast<int>(reason)) + ").");
}

}  // namespace teskar::desktop::linux_platform
