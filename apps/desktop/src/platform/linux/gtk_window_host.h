#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/console.h"
#include "platform/window_host.h"

namespace teskar::desktop::linux_platform {

// The window on GTK 3 with a WebKitGTK web view: the page origin is served through a URI scheme
// of its own (registered secure and CORS-enabled), pages reach named commands through a script
// message channel, and downloads go where the shell decides.
class GtkWindowHost final : public WindowHost {
  public:
    explicit GtkWindowHost(Console& console) : console_(console) {}
    ~GtkWindowHost() override;

    Status build(const HostSpec& spec, HostCallbacks callbacks) override;
    int run() override;

  private:
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_download_started(WebKitWebContext* context, WebKitDownload* download,
                                    gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested,
                                          gpointer self);
    static void on_download_failed(WebKitDownload* download, GError* error, gpointer self);
    static gboolean on_delete_event(GtkWidget* window, GdkEvent* event, gpointer self);
    static void on_destroy(GtkWidget* window, gpointer self);
    static gboolean on_exit_signal(gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);

    bool is_own_page(std::string_view uri) const;
    bool navigation_allowed(std::string_view uri) const;
    void request_exit();

    Console& console_;
    HostSpec spec_;
    HostCallbacks callbacks_;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    bool exit_requested_ = false;
};

}  // namespace teskar::desktop::linux_platform
