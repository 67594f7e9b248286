// A stand-in for the desktop's portal, for the window tests: owns org.freedesktop.portal.Desktop
// on the bus of $DBUS_SESSION_BUS_ADDRESS and answers FileChooser.OpenFile as a person would,
// through the Request object the caller named. Its argument is the answer: a file's path,
// "cancel", or "fail" (an error, as a portal without a chooser gives). Each call is written to
// standard error as "OpenFile TITLE FILTER..." lines; "ready" goes to standard output once the name
// is owned.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

std::string answer;

const char kInterface[] =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' name='parent_window' direction='in'/>"
    "<arg type='s' name='title' direction='in'/><arg type='a{sv}' name='options' direction='in'/>"
    "<arg type='o' name='handle' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer) {
  if (std::string(method) != "OpenFile") {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no %s", method);
    return;
  }
  const gchar* title = nullptr;
  GVariant* options = nullptr;
  g_variant_get(parameters, "(&s&s@a{sv})", nullptr, &title, &options);
  std::string line = std::string("OpenFile ") + title;
  if (GVariant* filters = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"))) {
    GVariantIter iter;
    g_variant_iter_init(&iter, filters);
    const gchar* name = nullptr;
    GVariant* patterns = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a(us))", &name, &patterns)) {
      line += std::string(" [") + name + "]";
      g_variant_unref(patterns);
    }
    g_variant_unref(filters);
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  if (answer == "fail") {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                          "no chooser in this portal");
    g_variant_unref(options);
    return;
  }
  const gchar* token = "t";
  g_variant_lookup(options, "handle_token", "&s", &token);
  // The request's path as the portal's documentation gives it: the caller's unique name without
  // its colon, dots as underscores, then the caller's token.
  std::string caller = sender + 1;
  for (char& c : caller)
    if (c == '.') c = '_';
  const std::string path = "/org/freedesktop/portal/desktop/request/" + caller + "/" + token;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
  guint32 response = 1;
  if (answer != "cancel") {
    response = 0;
    gchar* uri = g_filename_to_uri(answer.c_str(), nullptr, nullptr);
    const gchar* uris[] = {uri, nullptr};
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
    g_free(uri);
  }
  g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request",
                                "Response", g_variant_new("(ua{sv})", response, &results), nullptr);
  g_variant_unref(options);
}

GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GError**, gpointer) {
  return g_variant_new_uint32(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_portal FILE|cancel|fail\n");
    return 2;
  }
  answer = argv[1];
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "fake_portal: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
  static const GDBusInterfaceVTable vtable = {OnCall, OnProperty, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                    &vtable, nullptr, nullptr, &error);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    std::fprintf(stderr, "fake_portal: %s\n", error->message);
    return 1;
  }
  g_variant_unref(reply);
  std::printf("ready\n");
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}
