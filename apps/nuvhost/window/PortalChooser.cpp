/*
 * Asks the desktop portal for a model file without holding up the window's loop while the chooser
 * is open. Open checks the session bus once, sends the request and returns; the reply reaches a
 * callback that runs when GLib's default main context is iterated, so the caller has to keep
 * calling Poll. The two sides meet in State, where the callback clears the pending flag and leaves
 * an answer that Poll hands out once. Without NUV_HAVE_LIBPORTAL the same methods are stubs that
 * report no portal.
 */
#include "window/PortalChooser.h"

#ifdef NUV_HAVE_LIBPORTAL
#include <gio/gio.h>
#include <libportal/portal.h>
#endif

#include <cstdlib>
#include <utility>

#include "core/ModelFormats.h"

namespace nuvhost {

#ifdef NUV_HAVE_LIBPORTAL

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
// How long the bus may take to say whether a portal is there.
constexpr int kAskMs = 1000;

// Whether the session bus has the portal, running or to be started; never starts a bus.
bool PortalOnTheBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  bool found = false;
  // Asks first whether the name has an owner now, then whether the bus could start one. A yes to
  // the first skips the second, and a failed call just moves on to the next question. Each call
  // waits kAskMs at most, so the two together take no more than 2 seconds.
  for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
    const bool owner = method == std::string("NameHasOwner");
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        owner ? g_variant_new("(s)", kPortal) : nullptr,
        owner ? G_VARIANT_TYPE("(b)") : G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kAskMs,
        nullptr, &error);
    if (!reply) {
      // Clearing also sets error back to null, which GLib requires before the next call can report
      // through it.
      g_clear_error(&error);
      continue;
    }
    if (owner) {
      gboolean has = FALSE;
      g_variant_get(reply, "(b)", &has);
      found = has != FALSE;
    } else {
      GVariantIter* names = nullptr;
      g_variant_get(reply, "(as)", &names);
      // "&s" borrows the text from reply, so name must not be used after the unref below.
      const char* name = nullptr;
      while (!found && g_variant_iter_next(names, "&s", &name))
        found = std::string(name) == kPortal;
      g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    if (found) break;
  }
  g_object_unref(bus);
  return found;
}

// The chooser's filters: the model files, and all files.
GVariant* Filters() {
  GVariantBuilder models;
  g_variant_builder_init(&models, G_VARIANT_TYPE("a(us)"));
  // In a portal filter 1 marks a media type and 0 a glob pattern. Each format is listed both ways,
  // so a file can match by either: an extension ".abc" gives the pattern "*.abc".
  for (const ModelFormats::Format& format : ModelFormats::All())
    g_variant_builder_add(&models, "(us)", 1u, format.mediaType);
  for (const ModelFormats::Format& format : ModelFormats::All())
    g_variant_builder_add(&models, "(us)", 0u, (std::string("*") + format.extension).c_str());
  GVariantBuilder filters;
  g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
  g_variant_builder_add(&filters, "(s@a(us))", "3D models", g_variant_builder_end(&models));
  g_variant_builder_add(&filters, "(s@a(us))", "All files",
                        g_variant_new_parsed("[(uint32 0, '*')]"));
  return g_variant_builder_end(&filters);
}

}  // namespace

// Lives on the heap because the callback gets its address as plain data. While pending is set, a
// request is out and that address must stay good.
struct PortalChooser::State {
  XdpPortal* portal = nullptr;
  GCancellable* cancellable = nullptr;
  bool pending = false;
  std::optional<Answer> answer;
  // Checked once: a portal is not expected to come or go while the window is open.
  std::optional<bool> there;
};

PortalChooser::PortalChooser() : state_(std::make_unique<State>()) {}

PortalChooser::~PortalChooser() {
  if (state_->cancellable) {
    g_cancellable_cancel(state_->cancellable);
    // Let the cancelled call end, so that its callback finds the state still there.
    for (int i = 0; i < 100 && state_->pending; ++i) g_main_context_iteration(nullptr, FALSE);
    g_object_unref(state_->cancellable);
  }
  if (state_->portal) g_object_unref(state_->portal);
}

bool PortalChooser::Built() {
  return true;
}

bool PortalChooser::Open() {
  if (state_->pending) return true;
  // A "no" is remembered as well as a "yes", so the blocking bus check is not repeated at each
  // Open.
  if (!state_->there) state_->there = PortalOnTheBus();
  if (!*state_->there) return false;
  if (!state_->portal) state_->portal = xdp_portal_new();
  if (!state_->portal) return false;
  if (state_->cancellable) g_object_unref(state_->cancellable);
  state_->cancellable = g_cancellable_new();
  state_->pending = true;
  // An answer nobody polled is dropped, so that Poll cannot return it for the new request.
  state_->answer.reset();
  xdp_portal_open_file(
      state_->portal, nullptr, "Open a model", Filters(), nullptr, nullptr, XDP_OPEN_FILE_FLAG_NONE,
      state_->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        State& state = *static_cast<State*>(data);
        state.pending = false;
        GError* error = nullptr;
        GVariant* reply = xdp_portal_open_file_finish(XDP_PORTAL(source), result, &error);
        Answer answer;
        if (!reply) {
          // A cancelled request leaves both path and failure empty, which is how the caller tells
          // it from a failed one.
          if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            answer.failure = error ? error->message : "no answer";
          g_clear_error(&error);
          state.answer = std::move(answer);
          return;
        }
        const char** uris = nullptr;
        // "^a&s" allocates only the array; its strings belong to reply. So the array alone is
        // freed, and what is needed is copied into answer before reply goes. Only the first URI is
        // used.
        if (g_variant_lookup(reply, "uris", "^a&s", &uris) && uris && uris[0]) {
          if (gchar* path = g_filename_from_uri(uris[0], nullptr, nullptr)) {
            answer.path = path;
            g_free(path);
          } else {
            answer.failure = std::string(uris[0]) + " is no local file";
          }
        }
        g_free(static_cast<gpointer>(uris));
        g_variant_unref(reply);
        state.answer = std::move(answer);
      },
      state_.get());
  return true;
}

bool PortalChooser::Pending() const {
  return state_->pending;
}

std::optional<PortalChooser::Answer> PortalChooser::Poll() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // A moved-from optional still holds a value, so without the reset each later Poll would return
  // an emptied answer.
  std::optional<Answer> answer = std::move(state_->answer);
  state_->answer.reset();
  return answer;
}

#else

// Empty, but it has to be defined: the unique_ptr's destructor needs a complete type.
struct PortalChooser::State {};

PortalChooser::PortalChooser() = default;
PortalChooser::~PortalChooser() = default;

bool PortalChooser::Built() {
  return false;
}

bool PortalChooser::Open() {
  return false;
}

bool PortalChooser::Pending() const {
  return false;
}

std::optional<PortalChooser::Answer> PortalChooser::Poll() {
  return std::nullopt;
}

#endif

}  // namespace nuvhost
